#pragma once

// Layout checks at a larger text size: the theme's font read once, then set
// to DejaVu Sans at a multiple of its size. A fixture's teardown puts the
// theme's own back (gtk_settings_reset_property "gtk-font-name").

#include <gtk/gtk.h>

#include <cstdlib>
#include <string>

namespace testfonts {

// The point size the theme's font names; 10 when it names none, 0 without
// GTK settings (the caller asserts it above 0).
inline double ThemeFontSize()
{
    GtkSettings* settings = gtk_settings_get_default();
    if (!settings)
        return 0;
    gchar* themeFont = nullptr;
    g_object_get(settings, "gtk-font-name", &themeFont, nullptr);
    const std::string font = themeFont ? themeFont : "Sans 10";
    g_free(themeFont);
    const size_t space = font.rfind(' ');
    return space == std::string::npos ? 10 : std::atof(font.c_str() + space + 1);
}

// Sets the theme font to DejaVu Sans at scale times size; answers its name.
inline std::string SetScaledThemeFont(double size, double scale)
{
    const std::string scaled = "DejaVu Sans " + std::to_string(int(size * scale + 0.5));
    g_object_set(gtk_settings_get_default(), "gtk-font-name", scaled.c_str(), nullptr);
    return scaled;
}

} // namespace testfonts
