#pragma once
// The about box and the one-line text prompt of the back office.
#include <QDialog>
#include <QString>

// "关于本软件": product, version, vendor contact and what the program runs on.
class TFormAbout : public QDialog {
    Q_OBJECT
public:
    explicit TFormAbout(QWidget *parent = nullptr);
};

// Modes of InputText.
enum class InputMode { Plain = 0, Password = 1, NoCancel = 2 };

// Asks for one line with the text as its initial value; true with the text replaced when the
// operator confirmed, false with the text unchanged otherwise (in mode NoCancel only by closing
// the window).
bool InputText(const QString &caption, const QString &prompt, InputMode mode, QString &text);
