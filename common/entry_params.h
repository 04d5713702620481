// The entries' parameter lists of stockloc.h (STOCKLOC_<ENTRY>_PARAMS and
// STOCKLOC_CONTEXT_PARAMS) as C++ tables and records, for the host and the tests that call
// the entries:
//
//   kRsvcheckParams, kStkavailParams, kLococcupParams   each field's name, kind, width,
//   (and kAuxprogaParams, B, C of stockloc_suite.h)     decimals and direction, in order
//                                                       (the context fields last)
//   STOCKLOC_OWNED_FIELD / STOCKLOC_TEXT_FIELD          members of a struct that owns one
//                                                       call's fields (typed, or all as text)
//   STOCKLOC_FIELD_ARGUMENT                             the members as the entry's arguments
//
//   struct Call {
//     STOCKLOC_STKAVAIL_PARAMS(STOCKLOC_OWNED_FIELD)
//     STOCKLOC_CONTEXT_PARAMS(STOCKLOC_OWNED_FIELD)
//     int run(stockloc_stkavail_fn entry, SQLHENV* env, SQLHDBC* dbc) {
//       return entry(STOCKLOC_STKAVAIL_PARAMS(STOCKLOC_FIELD_ARGUMENT)
//                        STOCKLOC_CONTEXT_PARAMS(STOCKLOC_FIELD_ARGUMENT) env, dbc);
//     }
//   };
//
// The two handles are passed apart; they are in no list.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "common/fields.h"
#include "stockloc.h"
#include "stockloc_suite.h"

namespace stockloc {

enum class ParamKind { TEXT, FLAG, DIGITS, SIGNED_DIGITS, RETURN_CODE };
enum class ParamDirection { IN, OUT, INOUT };

struct ParamSpec {
  std::string_view name;
  ParamKind kind;
  std::size_t width;
  int decimals;
  ParamDirection direction;

  bool written() const { return direction != ParamDirection::IN; }
  bool read() const { return direction != ParamDirection::OUT; }
  bool numeric() const { return kind == ParamKind::DIGITS || kind == ParamKind::SIGNED_DIGITS; }
};

#define STOCKLOC_PARAM_SPEC(name, kind, width, decimals, direction) \
  ParamSpec{#name, ParamKind::kind, width, decimals, ParamDirection::direction},

inline constexpr std::array kRsvcheckParams{STOCKLOC_RSVCHECK_PARAMS(STOCKLOC_PARAM_SPEC)
                                                STOCKLOC_CONTEXT_PARAMS(STOCKLOC_PARAM_SPEC)};
inline constexpr std::array kStkavailParams{STOCKLOC_STKAVAIL_PARAMS(STOCKLOC_PARAM_SPEC)
                                                STOCKLOC_CONTEXT_PARAMS(STOCKLOC_PARAM_SPEC)};
inline constexpr std::array kLococcupParams{STOCKLOC_LOCOCCUP_PARAMS(STOCKLOC_PARAM_SPEC)
                                                STOCKLOC_CONTEXT_PARAMS(STOCKLOC_PARAM_SPEC)};

// The outside programs' (stockloc_suite.h).
inline constexpr std::array kAuxprogaParams{STOCKLOC_AUXPROGA_PARAMS(STOCKLOC_PARAM_SPEC)
                                                STOCKLOC_CONTEXT_PARAMS(STOCKLOC_PARAM_SPEC)};
inline constexpr std::array kAuxprogbParams{STOCKLOC_AUXPROGB_PARAMS(STOCKLOC_PARAM_SPEC)
                                                STOCKLOC_CONTEXT_PARAMS(STOCKLOC_PARAM_SPEC)};
inline constexpr std::array kAuxprogcParams{STOCKLOC_AUXPROGC_PARAMS(STOCKLOC_PARAM_SPEC)
                                                STOCKLOC_CONTEXT_PARAMS(STOCKLOC_PARAM_SPEC)};

#undef STOCKLOC_PARAM_SPEC

// The owned field of a parameter's kind: Text<N> for text, flags and the return code,
// Digits<N, M> and SignedDigits<N, M> for digits.
template <ParamKind Kind, std::size_t Width, int Decimals>
struct OwnedField {
  using type = Text<Width>;
};
template <std::size_t Width, int Decimals>
struct OwnedField<ParamKind::DIGITS, Width, Decimals> {
  using type = Digits<Width, Decimals>;
};
template <std::size_t Width, int Decimals>
struct OwnedField<ParamKind::SIGNED_DIGITS, Width, Decimals> {
  using type = SignedDigits<Width, Decimals>;
};

#define STOCKLOC_OWNED_FIELD(name, kind, width, decimals, direction) \
  ::stockloc::OwnedField<::stockloc::ParamKind::kind, width, decimals>::type name;
#define STOCKLOC_TEXT_FIELD(name, kind, width, decimals, direction) ::stockloc::Text<width> name;
#define STOCKLOC_FIELD_ARGUMENT(name, kind, width, decimals, direction) name.data(),

}  // namespace stockloc
