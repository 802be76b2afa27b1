#pragma once
// The status window of the fingerprint module: "注册指纹信息" (mode "1") captures a template when
// it first becomes active and closes itself two seconds after its last line; "验证指纹信息"
// (mode "2") is never shown and only matches.
#include "platform/devices/FingerprintReader.h"

#include <QDialog>

class QPlainTextEdit;
class QTimer;

class TFormFingerprint : public QDialog {
    Q_OBJECT
public:
    TFormFingerprint(QWidget *owner, const QString &mode, devices::FingerprintReader &module);
    static TFormFingerprint *CreateForMode(QWidget *owner, const QString &mode);

    QString CapturedTemplate;

    void CaptureTemplate();
    // True when the captured finger scores above 50 against the stored template.
    bool MatchFingerprint(const QString &stored);
    // Appends the line and a blank one; with seconds above 0 the window closes after them.
    void ShowStatus(const QString &text, int seconds);

    QPlainTextEdit *statusMemo() const { return m_memo; }
    QTimer *closeTimer() const { return m_closeTimer; }

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    devices::FingerprintReader &m_module;
    QPlainTextEdit *m_memo;
    QTimer *m_closeTimer;
    bool m_started = false;
};
