#pragma once

// Qt 6.4's widgets announce every change of a text, title, value or cursor to
// accessibility, and each announcement makes Qt build an accessibility
// interface for the widget and keep it until the widget goes, whether or not
// anything listens. A panel of 200 controls would hold some 600 of them, built
// while the panel is made. While no assistive technology listens, a small
// stand-in takes their place in Qt's cache; once one starts listening, the
// stand-ins are dropped and Qt builds the real interfaces when first asked.
namespace IdleAccessibility {

// After the application object exists: it installs Qt's own factory, and
// ours must be installed after it to be asked first.
void install();

// Stand-ins alive now; for tests.
int standInCount();

}  // namespace IdleAccessibility
