#pragma once
// The fixed-asset card: an asset entered into the register (增加), taken out (减少) or edited
// (修改), with the change record each entry and exit leaves (FA_Change), the attached equipment
// (FA_Attachment), the depreciation figures the card derives, the save checks, save, delete and
// the change voucher. Nothing here asks or shows anything.
#include "platform/Outcome.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

enum class AssetMode { Add, Cut, Edit };
QString AssetModeWord(AssetMode mode); // "增加", "减少", "修改"
std::optional<AssetMode> AssetModeOf(const QString &word);

inline const QString NoDepreciation = QStringLiteral("不计提折旧");
inline const QString StraightLine = QStringLiteral("平均年限法");
inline const QString UnitsOfWork = QStringLiteral("工作量法");
inline const QString InRegister = QStringLiteral("在册");
inline const QString Retired = QStringLiteral("退役");

// The choice lists of the card.
const QStringList &AssetUnits();
const QStringList &AssetAddModes();
const QStringList &AssetUseStates();
const QStringList &AssetDepModes();
const QStringList &AssetWorkUnits();
const QStringList &AssetCutModes();

// 使用部门: the names of the enabled top-level departments in code order.
Result<QStringList> LoadUseDepartments(db::Connection &connection);
struct AssetCategory {
    QString code, name;
};
// The enabled categories in code order.
Result<QList<AssetCategory>> LoadAssetCategories(db::Connection &connection);

// The titles of the life, the rate, the amount and the prior depreciation for a method, and
// whether it shows the unit of work; none for a method that changes no title.
struct DepreciationTitles {
    QString life, rate, amount, prior;
    bool showsWorkUnit = false;
};
std::optional<DepreciationTitles> TitlesFor(const QString &depMode);

// The figures the card derives from cost, accumulated depreciation, residual value and life:
// the net value, and the amount and rate per period (or unit of work) when the life is positive
// and something is left to depreciate; the residual rate when there is a cost.
struct DepreciationFigures {
    double remainderValue = 0;
    std::optional<double> perValue, perRate, netRate;
};
DepreciationFigures ComputeDepreciation(double orgValue, double accDepValue, double netValue, double lifeSpan);

// The field rules on the card's FA_Info row: prior periods carry into AccDepPerid, prior
// depreciation into AccDepValue; cost, life and residual value recompute the figures.
void SetPriorPeriods(db::Dataset &info, double periods);
void SetPriorDepreciation(db::Dataset &info, double value);
void RecomputeDepreciation(db::Dataset &info);

// Depreciation has been accrued since entry (AccDepValue > LastDepValue): the basis is locked
// and the asset cannot be deleted.
bool DepreciationStarted(db::Dataset &info);

// A save check that failed: its message, the page shown and the field focused (empty: none).
enum class CardPage { Basic, Depreciation };
struct CardProblem {
    QString message;
    CardPage page = CardPage::Basic;
    QString field;
};
// The entry's checks (lifeTitle: the life's current title, "：" at its end) or the exit's.
std::optional<CardProblem> EntryProblem(db::Dataset &info, const QString &lifeTitle);
std::optional<CardProblem> ExitProblem(db::Dataset &info);

// The path of codes (BM_KM.ID split) of a voucher line's account; empty for an account the chart
// lacks, whose line is written all the same.
QStringList AssetAccountPath(db::Connection &connection, const QString &code);
// The header of an unaudited voucher of the asset register: PZZ "记帐", FJS 1, the operator as
// maker, DJLX "SG", SH "F".
Outcome AddAssetVoucherHeader(db::Connection &connection, const QString &id, const QDate &date);

// What a change voucher press did: the number, and whether the voucher was audited and so left
// as it was.
struct ChangeVoucher {
    QString number;
    bool audited = false;
};

class AssetCard {
public:
    explicit AssetCard(db::Connection &connection);

    db::Dataset info;      // the FA_Info row
    db::Dataset change;    // the change record loaded (entry or exit)
    db::Dataset equipment; // FA_Attachment rows in SN order

    // Loads the code for the mode, or starts a new card in 增加 (category defaultType, today's
    // dates). A refusal ("该[固定资产编号]不存在！", "…已存在！", "…已退役！") leaves no card.
    Outcome load(const QString &code, AssetMode mode, const QString &defaultType, const QDate &today);
    void close();
    bool isLoaded() const { return info.isActive() && !info.isEmpty(); }
    bool isNew() const { return m_new; }
    // The card was loaded as an exit: in 减少, or in 修改 of an asset out of the register.
    bool isExit() const { return m_exit; }
    AssetMode mode() const { return m_mode; }

    // Writes card, change record and equipment in one transaction. The exit's save retires the
    // asset. The stored card is re-read under a lock: one changed by another operation since it
    // was loaded is refused, and so is a change of what an audited voucher of the record holds.
    // A failure leaves the datasets as they were.
    Outcome save();

    // Why the loaded card cannot be deleted in its mode; empty when it can.
    Outcome deletable();
    // Deletes the asset (entry modes: card, change records and equipment) or only its exit
    // (减少: back to 在册), in one transaction, the refusals checked again inside.
    Outcome remove();

    // Writes the change record's voucher (the number drawn for today on the first press) and
    // rewrites its asset lines XH 1 and 2 while it is not audited, in one transaction.
    Result<ChangeVoucher> writeVoucher(const QDate &today);

private:
    bool openChange();
    void fillChangeRecord();
    Outcome lockedCardUnchanged();
    Outcome auditedVoucherKept();

    db::Connection &m_connection;
    AssetMode m_mode = AssetMode::Add;
    bool m_new = false;
    bool m_exit = false;
};
