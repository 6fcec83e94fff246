// The pictures on the toolbar buttons. Each icon is an SVG drawing compiled into the program as a
// Qt resource (":/icons/<file>.svg") and is drawn from the vector data at whatever size and pixel
// ratio the toolbar asks for, so it stays sharp on high-resolution screens. A button's caption
// names its icon and remains its tooltip.
#pragma once

#include <QIcon>
#include <QString>

#include <vector>

namespace zan {

// The icon of the toolbar button with this caption, or a null icon for an unknown caption.
QIcon ToolbarIcon(const QString& hint);

// Every caption that has an icon, in toolbar order.
const std::vector<QString>& ToolbarIconHints();

} // namespace zan
