// The API description (host/serve/openapi.json) against the field tables the service reads
// its requests with: each /v1 route describes exactly the members the service accepts (the
// request fields of its entry, and the route's own), each field with its width and choices,
// and every operation has an operationId of its own.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

#include "host/calls/entries.h"

namespace stockloc::host {
namespace {

using json = nlohmann::ordered_json;

json description() {
  std::ifstream file(STOCKLOC_OPENAPI_JSON);
  return json::parse(file);
}

// What a /v1 route reads: the fields of its entry that a request may fill (those with an
// option or a word, as the CLI fills them), less those it takes elsewhere, and its own members.
struct RouteMembers {
  std::string path;
  const EntryTable* entry;
  std::set<std::string> own;
  std::set<std::string> not_fields;
};

TEST(OpenApi, EveryRouteDescribesTheMembersItAccepts) {
  const json document = description();
  const RouteMembers routes[] = {
      {"/v1/check-order", &kRsvcheckEntry, {"explain", "after"}, {}},
      {"/v1/check-orders", &kRsvcheckEntry, {"order_numbers", "after"}, {"order_number"}},
      {"/v1/check-draft", &kRsvcheckEntry, {"explain", "rows", "suggest", "suggest_for"}, {}},
      {"/v1/occupancy", &kLococcupEntry, {}, {}},
      {"/v1/stock", &kStkavailEntry, {}, {}},
  };
  for (const RouteMembers& route : routes) {
    SCOPED_TRACE(route.path);
    const json& schema = document["paths"][route.path]["post"]["requestBody"]["content"]
                                 ["application/json"]["schema"];
    EXPECT_EQ(schema["additionalProperties"], false);
    std::set<std::string> expected = route.own;
    for (const FieldSpec& field : route.entry->fields) {
      const std::string name(field.name);
      if ((field.option.empty() && field.argument.empty()) || route.not_fields.contains(name))
        continue;
      expected.insert(name);
      SCOPED_TRACE(name);
      ASSERT_TRUE(schema["properties"].contains(name));
      const json& property = schema["properties"][name];
      switch (field.kind) {
        case FieldKind::text:
          EXPECT_EQ(property["maxLength"], field.width);
          break;
        case FieldKind::flag:
          EXPECT_EQ(property["enum"], json::array({"S", "N"}));
          break;
        case FieldKind::choice: {
          std::set<std::string> choices;
          for (char c : field.choices) choices.insert(std::string(1, c));
          EXPECT_EQ(property["enum"].get<std::set<std::string>>(), choices);
          break;
        }
        case FieldKind::digits:
          EXPECT_THAT(property.dump(),
                      ::testing::HasSubstr("{1," + std::to_string(field.width) + "}"));
          break;
        default:
          EXPECT_TRUE(property.contains("description"));
      }
    }
    std::set<std::string> described;
    for (const auto& [name, property] : schema["properties"].items()) described.insert(name);
    EXPECT_EQ(described, expected);
  }
}

TEST(OpenApi, EveryOperationHasAnIdOfItsOwn) {
  std::set<std::string> ids;
  std::size_t operations = 0;
  const json document = description();
  for (const auto& [path, item] : document["paths"].items())
    for (const auto& [method, operation] : item.items()) {
      ++operations;
      ASSERT_TRUE(operation.contains("operationId")) << method << " " << path;
      ids.insert(operation["operationId"].get<std::string>());
    }
  EXPECT_EQ(ids.size(), operations);
}

}  // namespace
}  // namespace stockloc::host
