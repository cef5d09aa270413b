# `make package`: a Debian package of what `cmake --install` puts under /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME smo-studio)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "simulation modelling of queueing networks")
set(CPACK_PACKAGE_DESCRIPTION
    "smo-studio is a desktop environment, with a Russian user interface, for the simulation
modelling of queueing networks: draw a model from generators, queues, multi-device channels and
disposes, run a discrete-event simulation and study its indicators, histograms and one-factor
experiments. The package also holds smo-run, which runs a model file from the command line,
and ready example models.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "smo-studio developers <smo-studio@localhost>")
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
