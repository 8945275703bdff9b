# The launcher's pictures: present, readable, of the size they are drawn at, and
# in line with the backdrop they are drawn over.
tharnax_add_test(test_pixmaps SOURCES launcher/test_pixmaps.cpp LIBS PkgConfig::GTK LABELS launcher)
