/*
 * Cuts a connection string into key and value pairs, edits or searches the pairs, and writes them
 * back as text. Every public function starts with parse and finds its key with same_key; the three
 * that return a connection string end with join. Values keep their braces between the two steps,
 * so a value that is not edited comes out as it went in.
 */
#include "tests/support/connection_string.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace stockloc::testsupport {

namespace {

struct Attribute {
    std::string key;
    std::string value;  // as written, braces included
};

// Splits at ";" outside braces.
std::vector<Attribute> parse(std::string_view connection) {
    std::vector<Attribute> attributes;
    std::string part;
    int depth = 0;
    auto flush = [&] {
        // Only the first "=" splits, so a value may hold more of them. A part of nothing but
        // spaces, as after a closing ";", is dropped.
        const auto equals = part.find('=');
        if (!part.empty() && part.find_first_not_of(' ') != std::string::npos)
            attributes.push_back({part.substr(0, equals),
                                  equals == std::string::npos ? "" : part.substr(equals + 1)});
        part.clear();
    };
    for (char c : connection) {
        if (c == '{') ++depth;
        // A stray "}" leaves the depth at 0, so later semicolons still separate.
        if (c == '}' && depth > 0) --depth;
        if (c == ';' && depth == 0) {
            flush();
            continue;
        }
        part += c;
    }
    // The last attribute need not end in ";", so it is stored here.
    flush();
    return attributes;
}

std::string join(const std::vector<Attribute>& attributes) {
    std::string text;
    for (const Attribute& attribute : attributes) {
        if (!text.empty()) text += ';';
        text += attribute.key + '=' + attribute.value;
    }
    return text;
}

bool same_key(std::string_view a, std::string_view b) {
    auto trim = [](std::string_view s) {
        const auto first = s.find_first_not_of(' ');
        return first == std::string_view::npos ? std::string_view{}
                                               : s.substr(first, s.find_last_not_of(' ') - first + 1);
    };
    a = trim(a);
    b = trim(b);
    // The four-iterator form also compares lengths, so "DB" does not match "DBQ"; unsigned char
    // keeps the argument of tolower in its valid range.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
        return std::tolower(x) == std::tolower(y);
    });
}

}  // namespace

std::string with_attribute(std::string_view connection, std::string_view key,
                           std::string_view value) {
    std::vector<Attribute> attributes = parse(connection);
    std::string written(value);
    if (written.find_first_of(";{}") != std::string::npos) written = '{' + written + '}';
    // Only the first match is replaced; a repeated key further on keeps its value.
    const auto found = std::find_if(attributes.begin(), attributes.end(),
                                    [&](const Attribute& a) { return same_key(a.key, key); });
    if (found != attributes.end())
        found->value = written;
    else
        attributes.push_back({std::string(key), written});
    return join(attributes);
}

std::string without_attribute(std::string_view connection, std::string_view key) {
    std::vector<Attribute> attributes = parse(connection);
    std::erase_if(attributes, [&](const Attribute& a) { return same_key(a.key, key); });
    return join(attributes);
}

std::string attribute(std::string_view connection, std::string_view key) {
    for (const Attribute& a : parse(connection)) {
        if (!same_key(a.key, key)) continue;
        const std::string& v = a.value;
        // The size is tested first because front and back need a non-empty string.
        if (v.size() >= 2 && v.front() == '{' && v.back() == '}') return v.substr(1, v.size() - 2);
        return v;
    }
    return {};
}

std::string redacted(std::string_view connection) {
    std::vector<Attribute> attributes = parse(connection);
    for (Attribute& attribute : attributes)
        if (same_key(attribute.key, "Pwd") || same_key(attribute.key, "Password"))
            attribute.value = "***";
    return join(attributes);
}

}  // namespace stockloc::testsupport
