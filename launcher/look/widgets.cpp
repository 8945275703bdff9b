/*
 * Looks up the interface's widgets by name: _widget reports a missing one on standard error and
 * ends the launcher, while find_widget returns null.
 */
#include "look/widgets.h"
#include "core/exit_status.h"
#include "core/i18n.h"

#include <stdio.h>
#include <stdlib.h>

GladeXML *xml_obj;

GtkWidget *_widget(const char *name)
{
    GtkWidget *widget = glade_xml_get_widget(xml_obj, name);
    if (!widget) {
        fprintf(stderr, _("Widget [%s] not found!\n"), name);
        exit(EXIT_WIDGET_MISSING);
    }
    return widget;
}

GtkWidget *find_widget(const char *name)
{
    // Checking xml_obj first makes this return null, rather than look anything up, before the
    // interface has been built.
    return xml_obj ? glade_xml_get_widget(xml_obj, name) : NULL;
}
