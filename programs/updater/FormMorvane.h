#pragma once
// The updater's window: nothing happens until the operator presses "升级[&U]".
#include "platform/settings/IniFile.h"
#include "programs/updater/Updater.h"

#include <QWidget>

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;

class TFormMorvane : public QWidget {
public:
    explicit TFormMorvane(const QString &programFolder, QWidget *parent = nullptr);

    void BitBtn1Click(); // update every listed file; one failure stops none
    QListWidget *messages() const { return m_messages; }

private:
    QString m_programFolder;
    IniFile m_settings;
    updater::UpdateSource m_source;
    QLabel *m_title;
    QPushButton *m_update;
    QProgressBar *m_progress;
    QListWidget *m_messages;
};
