# The interface description: valid against libglade's DTD, and built by libglade
# with every widget and handler that the launcher relies on.

# A private XML catalog points the description's DOCTYPE at the installed DTD,
# so that xmllint neither goes to the network nor warns.
set(GLADE_DTD /usr/share/xml/libglade/glade-2.0.dtd)
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/glade-catalog.xml
"<?xml version=\"1.0\"?>
<catalog xmlns=\"urn:oasis:names:tc:entity:xmlns:xml:catalog\">
  <system systemId=\"http://glade.gnome.org/glade-2.0.dtd\" uri=\"file://${GLADE_DTD}\"/>
</catalog>
")
add_test(NAME glade_dtd
    COMMAND xmllint --nonet --noout --dtdvalid ${GLADE_DTD}
        ${PROJECT_SOURCE_DIR}/data/tharnaxlaunch.glade)
set_tests_properties(glade_dtd PROPERTIES LABELS launcher
    ENVIRONMENT "XML_CATALOG_FILES=${CMAKE_CURRENT_BINARY_DIR}/glade-catalog.xml")

tharnax_add_test(test_glade SOURCES launcher/test_glade.cpp LIBS PkgConfig::GTK
    LABELS launcher X11)
# GTK+ 2's headers use GLib declarations that GLib now marks deprecated.
target_compile_options(test_glade PRIVATE -Wno-deprecated-declarations)
