# What `cmake --install` and the Debian package lay out: the three programs in bin/ and the
# client's sound and web modules in lib/vantrel/; the sounds, the picture pack, the shipped quick
# phrases and the rule book in share/vantrel/, where the installed client looks first (see
# ClientFolders in src/platform/platform.h); the lobby's menu entry and icon; and the server's
# systemd unit, which nothing enables. vantrel-assets is a build tool and stays behind.
include(GNUInstallDirs)

set(VANTREL_SHARE_DESTINATION ${CMAKE_INSTALL_DATADIR}/vantrel)

install(TARGETS vantrel vantrel-server vantrel-lobby RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The client's sound device and page fetcher, loaded from <program>/../lib/vantrel at the first
# sound and the first web page.
install(TARGETS vantrel_sound_qt vantrel_web_qt LIBRARY DESTINATION lib/vantrel)
install(DIRECTORY ${VANTREL_COMMON_DIR} DESTINATION ${VANTREL_SHARE_DESTINATION})
install(FILES ${VANTREL_PHRASE_FILE} ${VANTREL_PICTURES_PACK} ${PROJECT_SOURCE_DIR}/docs/rules.md
        DESTINATION ${VANTREL_SHARE_DESTINATION})
install(FILES ${PROJECT_SOURCE_DIR}/share/applications/vantrel.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(DIRECTORY ${VANTREL_ICONS_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)

# Everything above, built: what `make deb` builds before it packages, without the tests.
add_custom_target(package_contents)
add_dependencies(package_contents vantrel vantrel-server vantrel-lobby vantrel_sound_qt vantrel_web_qt
  vantrel_sounds vantrel_icons vantrel_pictures)

# The unit names the server by its full path, which is known only when installing: the package
# installs into /usr, `cmake --install --prefix` anywhere.
set(VANTREL_UNIT_TEMPLATE ${PROJECT_SOURCE_DIR}/share/systemd/vantrel-server.service.in)
set(VANTREL_UNIT_FILE ${CMAKE_BINARY_DIR}/vantrel-server.service)
install(CODE "
  set(VANTREL_SERVER_PROGRAM \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/vantrel-server\")
  set(VANTREL_RULE_BOOK \"\${CMAKE_INSTALL_PREFIX}/${VANTREL_SHARE_DESTINATION}/rules.md\")
  configure_file(\"${VANTREL_UNIT_TEMPLATE}\" \"${VANTREL_UNIT_FILE}\" @ONLY)
  file(INSTALL \"${VANTREL_UNIT_FILE}\" DESTINATION \"\${CMAKE_INSTALL_PREFIX}/lib/systemd/system\")
")

# The Debian package: vantrel_<version>_amd64.deb. Its library dependencies come from
# dpkg-shlibdeps; the Qt plugins the programs load (platforms, multimedia) ship in the same
# packages as the libraries. The names and chat lines need a CJK font; any one will do, so the
# package recommends one rather than depending on it.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vantrel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Vantrel")
set(CPACK_PACKAGE_CONTACT "Vantrel maintainers <maintainers@vantrel.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "four-seat climbing card game with wild cards")
# The summary is the first line of the control file's description; CPack indents these after it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Vantrel is a climbing card game for four players with wild cards, played
for gold coins. The package holds the table client (vantrel), the lobby that
starts it (vantrel-lobby, in the games menu), and the reference table server
with computer players, accounts and money in SQLite (vantrel-server, with a
systemd unit that is not enabled).")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wqy-microhei | fonts-noto-cjk")
set(CPACK_STRIP_FILES ON)
include(CPack)
