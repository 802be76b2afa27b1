/*
 * Holds the shared data module's housekeeping and the small routines that work on the global login
 * state. The scratch queries all run on the main connection, and the routines here reach them
 * through the global FormDM, which the constructor does not set, so it must point at a live module
 * before a document summary is built. Batch saving instead takes the connection from the dataset
 * it is given.
 */
#include "core/DataModule.h"
#include "platform/ui/Messages.h"

#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QWidget>

// The queries keep the address of MainConnection, which the class declares before them: it is
// constructed first and destroyed last. Keep that member order.
TFormDM::TFormDM(QObject *parent)
    : QObject(parent)
    , SQL_1(&MainConnection), SQL_2(&MainConnection), SQL_3(&MainConnection), SQL_4(&MainConnection)
    , SQL_DM_1(&MainConnection), SQL_DM_2(&MainConnection)
{
    ui::SetWriteTransactionProbe(db::WriteTransactionOpenOnThisThread);
}

TFormDM::~TFormDM()
{
    // Clears the global pointer only when it names this object, so destroying a second module
    // leaves the current one reachable.
    if (FormDM == this)
        FormDM = nullptr;
}

void TFormDM::closeScratchQueries()
{
    for (db::Dataset *query : {&SQL_1, &SQL_2, &SQL_3, &SQL_4, &SQL_DM_1, &SQL_DM_2})
        query->close();
}

QString TFormDM::OpenDialog1(QWidget *parent, const QString &title, const QString &filter, const QString &dir)
{
    // A given folder wins over the remembered one. A cancelled dialog returns an empty path and
    // leaves the remembered folder as it was.
    const QString path = ui::OpenFileName(parent, title, dir.isEmpty() ? m_lastOpenDir : dir, filter);
    if (!path.isEmpty())
        m_lastOpenDir = QFileInfo(path).absolutePath();
    return path;
}

QString TFormDM::SaveDialog1(QWidget *parent, const QString &title, const QString &filter, const QString &fileName)
{
    // With "/data/out" remembered, "a.xls" starts as "/data/out/a.xls"; an absolute name is used
    // unchanged.
    const QString start = m_lastSaveDir.isEmpty() || QFileInfo(fileName).isAbsolute()
        ? fileName : m_lastSaveDir + QLatin1Char('/') + fileName;
    const QString path = ui::SaveFileName(parent, title, start, filter);
    if (!path.isEmpty())
        m_lastSaveDir = QFileInfo(path).absolutePath();
    return path;
}

namespace {

QString installationSetting(const char *key)
{
    // Reads as empty while no settings file is loaded.
    return DefaultIni ? DefaultIni->readString(QStringLiteral("Public"), QLatin1String(key)) : QString();
}

} // namespace

QString AccessDbPassword()
{
    return installationSetting("AccessDbPassword");
}

QString DefaultAdminPassword()
{
    return installationSetting("DefaultAdminPassword");
}

bool IsAdministrator()
{
    return CurrentLoginName.compare(QLatin1String("admin"), Qt::CaseInsensitive) == 0;
}

void ResetLoginState()
{
    // The connections, settings files, host and vendor data stay as they are.
    CurrentAccountSet.clear();
    CurrentDbType = 0;
    CurrentAccountSetType = 0;
    CurrentDatabase.clear();
    DocNumberSite.clear();
    DocNumberStore.clear();
    CurrentLoginName.clear();
    CurrentPassword.clear();
    CurrentOperatorCode.clear();
    CurrentOperatorId.clear();
    CurrentOperatorName.clear();
    CurrentOperatorDept.clear();
    MenuRights.clear();
    DocRights.clear();
    DeptRights.clear();
    OtherRights.clear();
    ServerToday = QDate();
}

void SetDocSummary(const QString &kind, db::Dataset &header, const QString &text)
{
    // The header must not be SQL_DM_1 itself, since that query is closed and reloaded here. The
    // kind matches as a prefix and the first row counts; with no match the header stays untouched.
    db::Dataset &query = FormDM->SQL_DM_1;
    query.close();
    const bool found = query.open(QStringLiteral("select FullName from GG_PZ where ShortName like ")
                                  + db::Connection::quoted(kind + QLatin1Char('%')))
        && !query.isEmpty();
    QString summary = found ? query.field(0).asString() : QString();
    query.close();
    if (!found)
        return;
    // "销售单" with the text "A01" becomes "销售[A01]". The header is put into edit and not posted
    // here.
    summary.remove(QStringLiteral("单"));
    if (!text.isEmpty())
        summary += QLatin1Char('[') + text + QLatin1Char(']');
    header.edit();
    header[QStringLiteral("ZY")].setValue(summary);
}

namespace {

Qt::KeyboardModifier modifierOf(int key)
{
    switch (key) {
    case Qt::Key_Shift: return Qt::ShiftModifier;
    case Qt::Key_Control: return Qt::ControlModifier;
    case Qt::Key_Alt: return Qt::AltModifier;
    default: return Qt::NoModifier;
    }
}

} // namespace

void SendKeys(std::initializer_list<int> keys)
{
    QWidget *target = QApplication::focusWidget();
    if (!target)
        return;
    Qt::KeyboardModifiers held;
    for (int key : keys) {
        if (key == 0)
            continue;
        held |= modifierOf(key);
        QKeyEvent press(QEvent::KeyPress, key, held);
        // Focus is looked up anew for each key, because a press may move it; the first widget
        // serves when none has focus.
        QApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : target, &press);
    }
    for (int key : keys) {
        if (key == 0)
            continue;
        held &= ~modifierOf(key);
        QKeyEvent release(QEvent::KeyRelease, key, held);
        QApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : target, &release);
    }
}

Outcome SaveBatch(db::Dataset &dataset)
{
    db::Connection &connection = *dataset.connection();
    db::Transaction transaction(connection);
    if (transaction.active() && dataset.updateBatch() && transaction.commit())
        return {};
    // The reason is read before the rollback, which could replace it. The connection's error
    // covers a failed begin or commit.
    const QString reason = dataset.lastError().isEmpty() ? connection.lastError() : dataset.lastError();
    transaction.rollback();
    return Outcome::failure(reason);
}
