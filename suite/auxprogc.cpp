// Stand-in for the suite's outside check AUXPROGC: accepts every request, leaving the
// caller's return code as it is ("00000").
#include "stockloc_suite.h"

extern "C" STOCKLOC_EXPORT int AUXPROGC(char*, char*, char*, char*, char*, char*, char*, char*,
                                        SQLHENV*, SQLHDBC*) {
  return 0;
}
