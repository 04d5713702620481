/*
 * Turns the lines of a draft order into checked rows. read_draft_rows numbers and filters the
 * lines and hands them to a RowReader, which takes a line starting with { as JSON and any other as
 * CSV. Both paths bring the values into the order of kColumns before read_draft_row checks them.
 * The reader remembers the column order settled by the first CSV line, so lines must reach it in
 * input order.
 */
#include "host/cli/draft_input.h"

#include <array>
#include <nlohmann/json.hpp>
#include <optional>

#include "host/calls/failure.h"
#include "host/calls/text.h"

namespace stockloc::host {

namespace {

// The index here is the column number used throughout: json_line relies on quantity being 3, and
// the values go to read_draft_row in this order.
constexpr std::array<std::string_view, kDraftColumns> kColumns = {"item", "lot", "location",
                                                                  "quantity"};

// The fields of one CSV line (RFC 4180: a field in double quotes may hold commas and doubled
// quotes); nothing when a quote is not closed on the line.
std::optional<std::vector<std::string>> csv_fields(std::string_view line) {
  // Starts with one empty field, so a trailing comma gives a last empty one. The line "a,""b""",x
  // gives the two fields a,"b" and x.
  std::vector<std::string> fields(1);
  bool quoted = false;
  bool was_quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      if (c != '"') {
        fields.back() += c;
      } else if (i + 1 < line.size() && line[i + 1] == '"') {
        fields.back() += '"';
        ++i;
      } else {
        quoted = false;
      }
    } else if (c == '"' && fields.back().empty() && !was_quoted) {
      // Only a quote that begins a field opens a quoted value; in ab"c it is plain text.
      quoted = was_quoted = true;
    } else if (c == ',') {
      fields.emplace_back();
      was_quoted = false;
    } else {
      fields.back() += c;
    }
  }
  if (quoted) return std::nullopt;
  return fields;
}

// The columns a header line names, in the order of draft_row_fields(); nothing when the line
// is not a header.
std::optional<std::array<std::size_t, kDraftColumns>> header_order(
    const std::vector<std::string>& fields) {
  if (fields.size() != kDraftColumns) return std::nullopt;
  std::array<std::size_t, kDraftColumns> order{};
  std::array<bool, kDraftColumns> named{};
  for (std::size_t at = 0; at < fields.size(); ++at) {
    std::size_t column = 0;
    while (column < kDraftColumns && kColumns[column] != fields[at]) ++column;
    // Four fields with no unknown and no repeated name must be all four columns. Names match
    // exactly, without trimming.
    if (column == kDraftColumns || named[column]) return std::nullopt;
    named[column] = true;
    // The header quantity,item,lot,location gives {1, 2, 3, 0}: item is field 1 and quantity field
    // 0.
    order[column] = at;
  }
  return order;
}

class RowReader {
 public:
  RowReader(std::string name, std::size_t max_rows) : name_(std::move(name)), max_(max_rows) {}

  void line(std::size_t number, std::string_view text) {
    if (trimmed(text).starts_with('{'))
      json_line(number, text);
    else
      csv_line(number, text);
    // Tested after the line is added, so a draft of exactly max_ rows passes and the next row
    // stops it.
    if (rows_.size() > max_)
      usage_error(name_ + " line " + std::to_string(number) + ": the draft holds more rows than " +
                  std::to_string(max_) + ", the most --max-rows allows");
  }

  std::vector<DraftRow> take() { return std::move(rows_); }

 private:
  std::string at(std::size_t number) const { return name_ + " line " + std::to_string(number); }

  void csv_line(std::size_t number, std::string_view text) {
    const std::optional<std::vector<std::string>> fields = csv_fields(text);
    if (!fields) usage_error(at(number) + ": a quoted value is not closed");
    if (!order_) {
      // The first CSV line: a header, or the first row in the columns' own order.
      const bool first_row = rows_.empty();
      order_ = header_order(*fields);
      // A header adds no row. Once a JSON row has been read, the same words are taken as data.
      if (order_ && first_row) return;
      order_ = {0, 1, 2, 3};
    }
    if (fields->size() != kDraftColumns)
      usage_error(at(number) + ": " + std::to_string(fields->size()) +
                  " columns; a row has 4: item,lot,location,quantity");
    std::array<std::string_view, kDraftColumns> values;
    for (std::size_t column = 0; column < kDraftColumns; ++column)
      values[column] = (*fields)[(*order_)[column]];
    // The message counts columns as they stand in the input, from 1: with the order {1, 2, 3, 0} a
    // bad item is in column 2.
    rows_.push_back(read_draft_row(values, [&](std::size_t column) {
      return at(number) + ", column " + std::to_string((*order_)[column] + 1) + " (" +
             std::string(kColumns[column]) + ")";
    }));
  }

  void json_line(std::size_t number, std::string_view text) {
    // The last argument turns exceptions off; bad JSON comes back as a discarded value.
    const nlohmann::json object = nlohmann::json::parse(text, nullptr, false);
    if (object.is_discarded() || !object.is_object())
      usage_error(at(number) + ": not a JSON object");
    std::array<std::string, kDraftColumns> texts;
    for (const auto& [member, value] : object.items()) {
      std::size_t column = 0;
      while (column < kDraftColumns && kColumns[column] != member) ++column;
      if (column == kDraftColumns)
        usage_error(at(number) + ": \"" + member +
                    "\" is not a column of a row (item, lot, location, quantity)");
      // A numeric quantity goes on as its JSON text, 10 as "10", so it meets the same check as a
      // string.
      if (value.is_string())
        texts[column] = value.get<std::string>();
      else if (column == 3 && value.is_number())
        texts[column] = value.dump();
      else
        usage_error(at(number) + ", " + member + ": must be a string");
    }
    // Looks for the member and not for its text, so an empty string counts as given and goes on to
    // read_draft_row.
    for (std::size_t column = 0; column < kDraftColumns; ++column)
      if (!object.contains(kColumns[column]))
        usage_error(at(number) + ": the row has no \"" + std::string(kColumns[column]) + "\"");
    rows_.push_back(read_draft_row(
        {texts[0], texts[1], texts[2], texts[3]},
        [&](std::size_t column) { return at(number) + ", " + std::string(kColumns[column]); }));
  }

  std::string name_;
  std::size_t max_;
  std::vector<DraftRow> rows_;
  std::optional<std::array<std::size_t, kDraftColumns>> order_;
};

}  // namespace

std::vector<DraftRow> read_draft_rows(std::istream& in, std::size_t max_rows,
                                      const std::string& name) {
  RowReader reader(name, max_rows);
  std::string text;
  std::size_t number = 0;
  while (std::getline(in, text)) {
    // Skipped lines count too, so the number in a message is the line's place in the input.
    ++number;
    // getline leaves the \r of a CRLF line, which would otherwise end up in the last CSV value.
    if (!text.empty() && text.back() == '\r') text.pop_back();
    if (list_line(text)) reader.line(number, text);
  }
  return reader.take();
}

}  // namespace stockloc::host
