# `make package`: a Debian package of what `cmake --install` puts under /usr.

# The project's role address for the package; the .invalid domain stands until the project has a
# mail host of its own (README, "Install"). A distribution sets its own.
set(SMO_MAINTAINER "smo-studio maintainers <maintainers@smo-studio.invalid>"
    CACHE STRING "Maintainer of the Debian package: name <address>")
# The release of PROJECT_VERSION, as the changelog and the AppStream metainfo give it.
set(SMO_RELEASE_DATE 2027-01-01)
set(SMO_RELEASE_DATE_RFC2822 "Fri, 01 Jan 2027 00:00:00 +0000")

# The documents every Debian package carries: the licence in the machine-readable copyright format
# and the changelog, compressed as Debian keeps it.
include(GNUInstallDirs)
find_program(GZIP gzip REQUIRED)
set(package_doc ${CMAKE_INSTALL_DATADIR}/doc/smo-studio)
configure_file(${CMAKE_CURRENT_LIST_DIR}/copyright.in ${CMAKE_BINARY_DIR}/packaging/copyright @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/changelog.gz
                   COMMAND ${GZIP} -9nkf changelog
                   DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog
                   WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/packaging
                   COMMENT "Compressing the package's changelog"
                   VERBATIM)
add_custom_target(package_docs ALL DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
install(FILES ${CMAKE_BINARY_DIR}/packaging/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.gz
        DESTINATION ${package_doc})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME smo-studio)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "simulation modelling of queueing networks")
# Lines of the extended description stay within 80 columns, its leading space included.
set(CPACK_PACKAGE_DESCRIPTION
    "smo-studio is a desktop environment, with a Russian user interface, for
the simulation modelling of queueing networks: draw a model from generators,
queues, multi-device channels and disposes, run a discrete-event simulation
and study its indicators, histograms and one-factor experiments. The package
also holds smo-run, which runs a model file from the command line, and
example models.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${SMO_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The build type keeps debugging information; the package does without it.
set(CPACK_STRIP_FILES ON)
# The libraries come from dpkg-shlibdeps; the platform plugin that draws the windows and Qt's own
# Russian texts (standard buttons, file dialogs) are loaded at run time, so they are named here.
# So are Qt SVG, whose pictures the reports of smo-report are made of, and the DejaVu fonts,
# which have the Cyrillic and Greek letters (λ, σ, ε, α) the reports write.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-qpa-plugins, qt6-translations-l10n, libqt6svg6, fonts-dejavu-core")
# The menu, icon and file-type caches are refreshed by the triggers of desktop-file-utils,
# hicolor-icon-theme and shared-mime-info, so the package needs no scripts of its own.
include(CPack)
