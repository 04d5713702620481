# Debian packages of an installation (cpack -G DEB; scripts/package.sh builds them into dist/):
#
#   stockloc           the stockloc command, the three entries and the suite tree
#   stockloc-standins  the stand-ins for the suite's outside programs (SQLNOTE, NUMPARSE,
#                      AUXPROGA, AUXPROGB, AUXPROGC); a site with the suite's own replaces it
#   stockloc-dev       the headers, the CMake package, the pkg-config file and the example host
#
# Configure with -DCMAKE_INSTALL_PREFIX=/usr, so that the libdir is Debian's multiarch one.
set(STOCKLOC_PACKAGE_RELEASE 1 CACHE STRING "Debian revision of the packages")
set(STOCKLOC_PACKAGE_MAINTAINER "stockloc developers <stockloc@example.org>"
    CACHE STRING "Maintainer field of the packages")
set(version ${PROJECT_VERSION}-${STOCKLOC_PACKAGE_RELEASE})

# What the three packages are, one line each; the keys are the install components.
set(package_runtime stockloc)
set(package_standins stockloc-standins)
set(package_dev stockloc-dev)

# Each package's /usr/share/doc/<package>: the licence as a Debian copyright file and a
# changelog, compressed as Debian does (gzip -9n, no name or time in the header). Only
# packages install them (EXCLUDE_FROM_ALL): a plain installation has no use for them.
string(TIMESTAMP changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
string(REGEX REPLACE "^MIT License\n\nCopyright \\(c\\) ([^\n]*)\n\n" "" licence_text "${licence}")
string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" licence_holder "${licence}")
set(licence_holder ${CMAKE_MATCH_1})
string(REGEX REPLACE "\n\n" "\n.\n" licence_text "${licence_text}")
string(REGEX REPLACE "\n([^\n])" "\n \\1" licence_text " ${licence_text}")
string(REGEX REPLACE "\n+$" "" licence_text "${licence_text}")
set(package_docs ${CMAKE_CURRENT_BINARY_DIR}/package-docs)
foreach(component runtime standins dev)
  set(package ${package_${component}})
  set(docs ${package_docs}/${package})
  file(MAKE_DIRECTORY ${docs})
  file(WRITE ${docs}/copyright
    "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
    "Upstream-Name: stockloc\n\n"
    "Files: *\nCopyright: ${licence_holder}\nLicense: Expat\n\n"
    "License: Expat\n${licence_text}\n")
  file(WRITE ${docs}/changelog.Debian
    "${package} (${version}) unstable; urgency=medium\n\n"
    "  * Built from the stockloc sources by scripts/package.sh.\n\n"
    " -- ${STOCKLOC_PACKAGE_MAINTAINER}  ${changelog_date}\n")
  execute_process(COMMAND gzip -9 -n -c ${docs}/changelog.Debian
                  OUTPUT_FILE ${docs}/changelog.Debian.gz COMMAND_ERROR_IS_FATAL ANY)
  install(FILES ${docs}/copyright ${docs}/changelog.Debian.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package}
          COMPONENT ${component} EXCLUDE_FROM_ALL)
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME stockloc)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the stockloc developers")
set(CPACK_PACKAGE_CONTACT ${STOCKLOC_PACKAGE_MAINTAINER})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime standins dev)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${STOCKLOC_PACKAGE_RELEASE})
set(CPACK_DEBIAN_PACKAGE_SOURCE stockloc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${package_runtime})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION database)
# The entries load the programs of the suite from the tree: the stand-ins, or a site's own
# package that provides stockloc-suite-programs. The driver manager (libodbc2) comes from the
# libraries the command links; a driver is the site's choice, SQLite's serves the embedded
# sample database.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS
    "stockloc-standins (= ${version}) | stockloc-suite-programs")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_RECOMMENDS "libsqliteodbc")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SUGGESTS "odbc-postgresql, odbc-mariadb, unixodbc")
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION
    "stock-location checks of a business suite, over ODBC
The stock-location side of a business management suite: three shared
libraries, each with one C entry, that read the suite's database through
ODBC on a connection the calling host program opened. LOCOCCUP measures a
storage location and judges whether a placement fits its rules, STKAVAIL
answers questions about an item's stock, and RSVCHECK validates every
stock reservation of an order.
.
This package holds the three entries in the suite tree and the stockloc
command, which calls them from a shell on an ODBC connection of its own or
on an embedded SQLite sample database.")

set(CPACK_DEBIAN_STANDINS_PACKAGE_NAME ${package_standins})
set(CPACK_DEBIAN_STANDINS_PACKAGE_SECTION database)
set(CPACK_DEBIAN_STANDINS_PACKAGE_PROVIDES stockloc-suite-programs)
set(CPACK_DEBIAN_STANDINS_PACKAGE_ENHANCES stockloc)
set(CPACK_DEBIAN_STANDINS_DESCRIPTION
    "stand-ins for the programs that the stockloc entries call
The stockloc entries call programs of the wider business suite: SQLNOTE
reports a failed ODBC call, NUMPARSE reads a number from a driver's text,
and AUXPROGA, AUXPROGB and AUXPROGC take part in checking reservations.
.
This package holds stand-ins for them: SQLNOTE writes each diagnostic record
to standard error, NUMPARSE converts the number texts that drivers produce,
and the AUXPROG programs accept every request. A site that runs the suite's
own programs installs them in their place.")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME ${package_dev})
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "stockloc (= ${version}), unixodbc-dev")
set(CPACK_DEBIAN_DEV_PACKAGE_SUGGESTS "cmake, pkgconf")
set(CPACK_DEBIAN_DEV_DESCRIPTION
    "stock-location checks of a business suite, over ODBC (development files)
What a host program of the stockloc entries needs: the C header of the
entries (field widths, return codes and the rules of the interface), a
header of inline helpers that fill the fixed-width fields from C strings and
read them back, the CMake package (find_package(stockloc), the target
stockloc::stockloc), the pkg-config file, and a small host in C as an
example.")

include(CPack)
