// The forms of an --after token: a PostgreSQL LSN or a MariaDB GTID list, nothing else.
#include <gtest/gtest.h>

#include <string>

#include "host/session/read_after.h"

namespace stockloc::host {
namespace {

TEST(ReadAfterToken, IsAnLsnOrAGtidList) {
  const struct {
    std::string token;
    bool taken;
  } cases[] = {
      {"0/3000148", true},
      {"FFFFFFFF/FFFFFFFF", true},
      {"a/b", true},
      {"0-1-42", true},
      {"0-1-42,1-2-7", true},
      {"4294967295-4294967295-18446744073709551615", true},
      {"", false},
      {"/1", false},
      {"0/", false},
      {"123456789/0", false},  // nine digits
      {"0/1'", false},
      {"0/g", false},
      {"0-1", false},
      {"0-1-", false},
      {"-1-2", false},
      {"0-1-2-3", false},
      {"0-1-2,", false},
      {",0-1-2", false},
      {"0-1-2,,1-2-3", false},
      {"0-1-x", false},
      {"4294967296-1-1", false},            // a domain beyond 32 bits
      {"0-4294967296-1", false},            // a server beyond 32 bits
      {"0-1-18446744073709551616", false},  // a sequence number beyond 64 bits
      {"0-1-99999999999999999999", false},
      {"12345678901-1-1", false},            // eleven digits of domain
      {"0-1-123456789012345678901", false},  // 21 digits of sequence number
      {"0-1-2 ", false},
      {"0 -1-2", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(is_read_after_token(c.token), c.taken) << '"' << c.token << '"';
}

}  // namespace
}  // namespace stockloc::host
