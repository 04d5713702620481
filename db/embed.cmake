# Writes a C++ source that holds files of db/ as byte arrays, served by embedded_file().
# Run as: cmake -DSOURCE_DIR=<db> -DOUTPUT=<file.cpp> -DFILES=<path,path,...> -P embed.cmake
string(REPLACE "," ";" files "${FILES}")

set(arrays "")
set(entries "")
set(index 0)
foreach(path IN LISTS files)
    file(READ "${SOURCE_DIR}/${path}" hex HEX)
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    # 24 bytes a line keeps the generated source readable in a diff tool.
    string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){24})" "\\1\n    " bytes "${bytes}")
    string(APPEND arrays "// ${path}\nconst unsigned char file_${index}[] = {\n    ${bytes}0x00};\n\n")
    string(APPEND entries "    {\"${path}\", file_${index}, sizeof file_${index} - 1},\n")
    math(EXPR index "${index} + 1")
endforeach()

set(content "// Generated from the files of db/ named below by db/embed.cmake; do not edit.
#include <string>

#include \"db/embedded.h\"
#include \"db/error.h\"

namespace stockloc::db {

namespace {

${arrays}struct EmbeddedFile {
    std::string_view path;
    const unsigned char* bytes;
    std::size_t size;
};

const EmbeddedFile files[] = {
${entries}};

}  // namespace

std::string_view embedded_file(std::string_view path) {
    for (const EmbeddedFile& file : files)
        if (file.path == path) return {reinterpret_cast<const char*>(file.bytes), file.size};
    throw Error(\"HY000\", \"no built-in file \" + std::string(path));
}

}  // namespace stockloc::db
")

# Rewrite only on change, so that an unchanged data file rebuilds nothing.
if(EXISTS "${OUTPUT}")
    file(READ "${OUTPUT}" previous)
    if(previous STREQUAL content)
        return()
    endif()
endif()
file(WRITE "${OUTPUT}" "${content}")
