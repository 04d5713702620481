#include "tests/support/engines.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace stockloc::testsupport {

std::vector<db::Engine> parse_engine_list(std::string_view list) {
    std::vector<db::Engine> result;
    while (true) {
        const auto comma = list.find(',');
        std::string_view name = list.substr(0, comma);
        const auto first = name.find_first_not_of(" \t");
        name = first == std::string_view::npos
                   ? std::string_view{}
                   : name.substr(first, name.find_last_not_of(" \t") - first + 1);
        if (!name.empty()) {
            const std::optional<db::Engine> engine = db::engine_from_name(name);
            if (!engine)
                throw std::invalid_argument("unknown engine \"" + std::string(name) +
                                            "\" (known: sqlite, postgresql, mariadb)");
            if (std::find(result.begin(), result.end(), *engine) != result.end())
                throw std::invalid_argument("engine \"" + std::string(name) + "\" listed twice");
            result.push_back(*engine);
        }
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    if (result.empty()) result.push_back(db::Engine::sqlite);
    return result;
}

std::vector<db::Engine> engines() {
    const char* list = std::getenv("STOCKLOC_TEST_ENGINES");
    return parse_engine_list(list ? list : "");
}

std::vector<db::Engine> all_engines() {
    return {db::Engine::sqlite, db::Engine::postgresql, db::Engine::mariadb};
}

bool selected(db::Engine engine) {
    const std::vector<db::Engine> listed = engines();
    return std::find(listed.begin(), listed.end(), engine) != listed.end();
}

std::string engine_param_name(const ::testing::TestParamInfo<db::Engine>& info) {
    return std::string(db::engine_name(info.param));
}

}  // namespace stockloc::testsupport
