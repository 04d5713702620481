// A program of the suite that hands every call to the test executable that loaded it
// (function stockloc_spy_call, tests/support/suite_root.h), which records the arguments and
// answers: it may set a code or pass the call on to the real program. Built once per
// program name (SPY_<PROGRAM>).
#include <dlfcn.h>

#include "stockloc_suite.h"
#include "tests/support/suite_root.h"

namespace {

using Hook = decltype(&stockloc_spy_call);

// The hook receives no argument count. It has to know from the program name how many entries args
// holds and what type each pointer had.
int forward(const char* program, void** args) {
  // Looked up once, at the first call, and kept for the life of the library, even when the result
  // is null. Finding the function at run time avoids a link dependency on the executable, which
  // must export the symbol for dlsym to see it.
  static Hook hook = reinterpret_cast<Hook>(dlsym(RTLD_DEFAULT, "stockloc_spy_call"));
  // Without a hook the spy answers 0, the code for acceptance.
  return hook ? hook(program, args) : 0;
}

}  // namespace

// Brings character fields and handle addresses to one pointer type, so that they fit in a single
// array.
#define V(x) static_cast<void*>(x)

#if defined(SPY_AUXPROGA)
extern "C" STOCKLOC_EXPORT int AUXPROGA(char* a1, char* a2, char* a3, char* a4, char* a5, char* a6,
                                        char* a7, char* a8, char* a9, char* a10, SQLHENV* a11,
                                        SQLHDBC* a12) {
  // The array lives only during the call, but its pointers are the caller's own: what the hook
  // writes through them reaches the caller. The handles are at indexes 10 and 11.
  void* args[] = {V(a1), V(a2), V(a3), V(a4),  V(a5),  V(a6),
                  V(a7), V(a8), V(a9), V(a10), V(a11), V(a12)};
  return forward("AUXPROGA", args);
}
#elif defined(SPY_AUXPROGB) || defined(SPY_AUXPROGC)
#if defined(SPY_AUXPROGB)
#define SPY_NAME AUXPROGB
#else
#define SPY_NAME AUXPROGC
#endif
// Two steps are needed because # does not expand its operand. SPY_STR(SPY_NAME) first becomes
// SPY_STR2(AUXPROGB) and then "AUXPROGB"; a single step would give "SPY_NAME".
#define SPY_STR2(x) #x
#define SPY_STR(x) SPY_STR2(x)
extern "C" STOCKLOC_EXPORT int SPY_NAME(char* a1, char* a2, char* a3, char* a4, char* a5, char* a6,
                                        char* a7, char* a8, SQLHENV* a9, SQLHDBC* a10) {
  void* args[] = {V(a1), V(a2), V(a3), V(a4), V(a5), V(a6), V(a7), V(a8), V(a9), V(a10)};
  return forward(SPY_STR(SPY_NAME), args);
}
#elif defined(SPY_STKAVAIL)
extern "C" STOCKLOC_EXPORT int STKAVAIL(char* a1, char* a2, char* a3, char* a4, char* a5, char* a6,
                                        char* a7, char* a8, char* a9, char* a10, char* a11,
                                        char* a12, char* a13, char* a14, SQLHENV* a15,
                                        SQLHDBC* a16) {
  // The handles are at indexes 14 and 15.
  void* args[] = {V(a1), V(a2),  V(a3),  V(a4),  V(a5),  V(a6),  V(a7),  V(a8),
                  V(a9), V(a10), V(a11), V(a12), V(a13), V(a14), V(a15), V(a16)};
  return forward("STKAVAIL", args);
}
#elif defined(SPY_LOCOCCUP)
extern "C" STOCKLOC_EXPORT int LOCOCCUP(char* a1, char* a2, char* a3, char* a4, char* a5, char* a6,
                                        char* a7, char* a8, char* a9, char* a10, char* a11,
                                        char* a12, char* a13, char* a14, char* a15, char* a16,
                                        char* a17, SQLHENV* a18, SQLHDBC* a19) {
  // The handles are at indexes 17 and 18.
  void* args[] = {V(a1),  V(a2),  V(a3),  V(a4),  V(a5),  V(a6),  V(a7),  V(a8),  V(a9), V(a10),
                  V(a11), V(a12), V(a13), V(a14), V(a15), V(a16), V(a17), V(a18), V(a19)};
  return forward("LOCOCCUP", args);
}
#endif
