// Stand-in for the suite's outside check AUXPROGA: accepts every request, leaving the
// caller's return code as it is ("00000").
#include "stockloc_suite.h"

extern "C" STOCKLOC_EXPORT int AUXPROGA(char*, char*, char*, char*, char*, char*, char*, char*,
                                        char*, char*, SQLHENV*, SQLHDBC*) {
  return 0;
}
