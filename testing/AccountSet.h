#pragma once
// A fresh account set for tests: a temporary database of either kind with every table of the
// data dictionary, the data module pointing at it, settings files in a temporary program folder,
// the administrator logged in and the message service scripted. With base data the set is made
// as a shop gets it: by CreateAccountDatabase in a program folder laid out like an installation,
// with the shipped base data of a formal or a demo set (made once per test program and kind, each
// test getting its own copy).
#include "core/DataModule.h"
#include "core/Dictionary.h"
#include "platform/ui/ScriptedUi.h"
#include "testing/TestDb.h"

#include <QTemporaryDir>
#include <QVariantMap>
#include <memory>

namespace testing {

// The shipped dictionary (data/dictionary of the source tree), read once per process.
const Dictionary &ShippedDictionary();

enum class BaseData { None, Formal, Demo };

class AccountSet {
public:
    explicit AccountSet(int kind, BaseData baseData = BaseData::None);
    ~AccountSet();
    AccountSet(const AccountSet &) = delete;
    AccountSet &operator=(const AccountSet &) = delete;

    db::Connection &connection() { return FormDM->MainConnection; }
    TFormDM &dm() { return *FormDM; }
    ui::ScriptedUi &ui() { return m_ui; }
    const TempDatabase &database() const { return *m_database; }
    QString appDir() const { return AppDir; }

    void loginAdmin();
    // Logs in an employee with the given rights strings (the login state only; a test that needs
    // the BM_YG row inserts it).
    void loginEmployee(const QString &code, const QString &name, const QString &id = {}, const QString &menuRights = {},
                       const QString &docRights = {}, const QString &deptRights = {}, const QString &otherRights = {});

    // Inserts one row; fails the test with the database's reason when refused.
    void insert(const QString &table, const QVariantMap &values);
    QVariant scalar(const QString &sql, const db::Params &params = {});

private:
    void createDictionaryTables(int kind);
    void createShippedSet(const TempDatabase &database, bool demo);

    std::unique_ptr<TempDatabase> m_database;
    QTemporaryDir m_appDir;
    std::unique_ptr<TFormDM> m_dm;
    ui::ScriptedUi m_ui;
};

} // namespace testing

namespace testing {

// A temporary program folder laid out like an installation (data dictionary, registry schema,
// base data of the build's staged folder), with AppDir, the settings files and FormDM set.
class ProgramFolder {
public:
    ProgramFolder();
    ~ProgramFolder();
    QString path() const { return AppDir; }
    ui::ScriptedUi &ui() { return m_ui; }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<TFormDM> m_dm;
    ui::ScriptedUi m_ui;
};

} // namespace testing
