# The Debian package, built by CPack in the build folder:  cpack -G DEB
# The libraries it needs are worked out from the programs (dpkg-shlibdeps);
# what the programs load at run time (the fonts that stand in for the
# template's, Qt's SQLite driver) is named here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME listaprecos)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Lista de Preços maintainers <listaprecos@localhost>"
    CACHE STRING "Maintainer of the Debian package: name and e-mail address")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "shop's price list: preview, print and save as PDF")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Lista de Preços reads the shop's products from its database (SQLite or\n"
  "PostgreSQL, named by the alias LOJASYS), builds a paginated price list\n"
  "grouped by product group and shows it in a preview window, from which it\n"
  "is printed or saved. listaprecos-export writes the same price list to a\n"
  "PDF document, page images or a report page file without a window.")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
# The libraries the programs link (Qt, libxlsxwriter4 for the workbook ...) come from shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation, fonts-dejavu-core, libqt6sql6-sqlite")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libqt6sql6-psql, qt6-translations-l10n, xdg-utils")

include(CPack)
