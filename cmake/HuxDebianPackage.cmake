# What a site's installation adds to "cmake --install", and the Debian
# package "telvora" that CPack makes of it (scripts/package).
#
# HUX_INSTALL_SERVICE installs the systemd units of the broker and its
# virtual display (lib/systemd/system under the prefix) and the site's
# settings file <sysconfdir>/telvora/settings.ini (/etc/telvora with the
# prefix /usr), which the broker's unit names as the shared, read-only
# settings file. HUX_DEBIAN_PACKAGE adds Debian's copyright and changelog
# files and sets up CPack's DEB generator: "cpack -G DEB" in a build
# configured with the prefix /usr.
option(HUX_INSTALL_SERVICE "Install the systemd units and the site's settings file" OFF)
option(HUX_DEBIAN_PACKAGE "Set up the Debian package (implies HUX_INSTALL_SERVICE)" OFF)
if(HUX_DEBIAN_PACKAGE)
    set(HUX_INSTALL_SERVICE ON)
    if(NOT CMAKE_INSTALL_PREFIX STREQUAL "/usr")
        message(FATAL_ERROR "HUX_DEBIAN_PACKAGE: the package installs under /usr, "
            "configure with -DCMAKE_INSTALL_PREFIX=/usr (it is ${CMAKE_INSTALL_PREFIX})")
    endif()
endif()

set(HUX_PACKAGING_DIR "${PROJECT_SOURCE_DIR}/packaging")
# The display the broker's session servers draw on; the two units name it.
# An X client tries the abstract socket of its display number first, which
# any X server of the host's network namespace may hold (xvfb-run's begin at
# :99): an unusual number keeps the session servers off a foreign server.
set(HUX_SERVICE_DISPLAY 2562)
set(HUX_UNIT_DOCDIR "${CMAKE_INSTALL_FULL_DOCDIR}")
set(HUX_SITE_SETTINGS_DIR "${CMAKE_INSTALL_FULL_SYSCONFDIR}/telvora")
set(HUX_UNITS telvora-broker.service telvora-display.service)

# The units as installed, also in a build without HUX_INSTALL_SERVICE: the
# test of the units checks these files (tests/package).
foreach(unit IN LISTS HUX_UNITS)
    configure_file("${HUX_PACKAGING_DIR}/systemd/${unit}.in"
        "${PROJECT_BINARY_DIR}/packaging/systemd/${unit}" @ONLY)
endforeach()

if(HUX_INSTALL_SERVICE)
    foreach(unit IN LISTS HUX_UNITS)
        install(FILES "${PROJECT_BINARY_DIR}/packaging/systemd/${unit}"
            DESTINATION lib/systemd/system)
    endforeach()
    install(FILES "${HUX_PACKAGING_DIR}/settings.ini" DESTINATION "${HUX_SITE_SETTINGS_DIR}")
endif()

if(NOT HUX_DEBIAN_PACKAGE)
    return()
endif()

# Debian's changelog holds the package's version: it must be the project's.
set(debian_revision 1)
file(STRINGS "${HUX_PACKAGING_DIR}/debian/changelog" changelog_head LIMIT_COUNT 1)
if(NOT changelog_head MATCHES "^telvora \\(${PROJECT_VERSION}-${debian_revision}\\) ")
    message(FATAL_ERROR "packaging/debian/changelog starts with \"${changelog_head}\", "
        "not the version ${PROJECT_VERSION}-${debian_revision}")
endif()
# compressed as Debian's tools do it: the same bytes every time (no name, no time)
find_program(HUX_GZIP gzip REQUIRED)
set(changelog_gz "${PROJECT_BINARY_DIR}/packaging/changelog.Debian.gz")
add_custom_command(OUTPUT "${changelog_gz}"
    COMMAND "${HUX_GZIP}" -9nc "${HUX_PACKAGING_DIR}/debian/changelog" > "${changelog_gz}"
    DEPENDS "${HUX_PACKAGING_DIR}/debian/changelog"
    COMMENT "Compressing Debian's changelog")
add_custom_target(huxDebianChangelog ALL DEPENDS "${changelog_gz}")
install(FILES "${changelog_gz}" "${HUX_PACKAGING_DIR}/debian/copyright"
    DESTINATION "${CMAKE_INSTALL_DOCDIR}")
# what lintian says of a package that is never uploaded to Debian
install(FILES "${HUX_PACKAGING_DIR}/debian/lintian-overrides"
    DESTINATION "${CMAKE_INSTALL_DATADIR}/lintian/overrides" RENAME telvora)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME telvora)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_CONTACT "Telvora maintainers <maintainers@telvora.invalid>"
    CACHE STRING "The Debian package's maintainer: name and mail address")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "remote application streaming for imaging workstations")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "The session broker hands clients sessions of workstation programs, each
served by a session server program that draws on a virtual display and
streams its window as JPEG or H.264 pictures over TLS. The package holds
the broker, the demo session server, the client program, their libraries,
plug-ins and resources, and the systemd units that run the broker and its
display as the system user telvora.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${debian_revision})
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries' own dependencies come from dpkg-shlibdeps; then what no
# library names: the virtual display and the OpenGL software renderer of the
# session servers, Qt's SQLite driver (the broker's session directory) and
# adduser for the system user. Qt's PostgreSQL driver serves a shared
# session directory only.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "adduser, xvfb, libgl1-mesa-dri, libqt5sql5-sqlite")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libqt5sql5-psql")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    "${HUX_PACKAGING_DIR}/debian/postinst"
    "${HUX_PACKAGING_DIR}/debian/prerm"
    "${HUX_PACKAGING_DIR}/debian/postrm"
    "${HUX_PACKAGING_DIR}/debian/conffiles"
    "${HUX_PACKAGING_DIR}/debian/triggers")
# the libraries in the library folder: their shlibs for packages built
# against them, ldconfig run by the trigger
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_OUTPUT_FILE_PREFIX "${PROJECT_BINARY_DIR}/package")
include(CPack)
