#pragma once
// Qt's own texts (standard buttons, the print and file dialogs, context menus) in Chinese, from
// the translations installed with Qt (Debian: qt6-translations-l10n).

namespace ui {

// Installs Qt's Chinese (zh_CN) translations on the application; call right after the
// application object is made. False when they are not installed (Qt's texts stay English).
bool LoadQtTranslations();

} // namespace ui
