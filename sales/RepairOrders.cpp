/*
 * Registers, looks up, saves and deletes repair orders at the counter. A header dataset is opened
 * or started, the find functions fill a list of partners or goods, and the put functions copy the
 * chosen row into the header. These edits stay in the dataset until SaveRepairOrder writes them in
 * a transaction; MissingRepairField is a separate check that saving does not make itself. Deleting
 * works on the stored row instead of a dataset.
 */
#include "sales/RepairOrders.h"

#include "core/DataModule.h"
#include "core/DocumentStore.h"
#include "platform/db/SqlText.h"

namespace {

const QString Enabled = QStringLiteral("T");

QString containing(const QString &typed)
{
    return QLatin1Char('%') + db::likeText(typed, false) + QLatin1Char('%');
}

// "<column> like :pattern escape '\'" for typed text.
QString like(const QString &column)
{
    // Begins with a space so that it can follow "or" directly. The parameter is always called
    // pattern, so several columns in one statement share one bound value, which the caller must
    // supply.
    return QLatin1Char(' ') + column + QStringLiteral(" like :pattern") + db::likeEscapeSql();
}

// The dataset must already be in edit or append state; the callers here see to that and post
// afterwards.
void take(db::Dataset &header, const char *field, const QVariant &value)
{
    header[QString::fromLatin1(field)].setValue(value);
}

} // namespace

// The extern declarations in the header give these constants external linkage; a const at
// namespace scope would otherwise stay private to this unit. Only UnitPhrase refuses free text, so
// an unknown unit leads to the chooser.
const PhraseMember StatementPhrase{QStringLiteral("KHSM"), QStringLiteral("BM_KHSM"), QStringLiteral("客户申明"), true};
const PhraseMember FaultPhrase{QStringLiteral("GZMS"), QStringLiteral("BM_GZMS"), QStringLiteral("故障描述"), true};
const PhraseMember UnitPhrase{QStringLiteral("JLDW"), QStringLiteral("BM_JLDW"), QStringLiteral("计量单位"), false};
const PhraseMember MeasurePhrase{QStringLiteral("WXCS"), QStringLiteral("BM_WXCS"), QStringLiteral("维修措施"), true};

Outcome OpenRepairOrder(db::Connection &connection, const QString &id, db::Dataset &header, db::Dataset &lines)
{
    header.setConnection(&connection);
    lines.setConnection(&connection);
    const db::Params params{{QStringLiteral("ID"), id}};
    // An ID without a row is not tested here; RepairOrderEditable answers false for the empty
    // header.
    if (!header.open(QStringLiteral("select * from WXD_ZB where ID=:ID"), params))
        return Outcome::failure(header.lastError());
    if (!lines.open(QStringLiteral("select * from WXD_MX where ID=:ID order by XH"), params))
        return Outcome::failure(lines.lastError());
    return {};
}

void StartRepairOrder(db::Dataset &header, const QString &id)
{
    header.append();
    take(header, "ID", id);
    take(header, "ZDR", CurrentOperatorName);
    take(header, "SHR", QString());
    take(header, "BMBM", CurrentOperatorDept);
    // All three states need a value from the start: the board moves an order by comparing each of
    // them with "=", which a null never satisfies.
    take(header, "WXZT", RepairWaiting);
    take(header, "FCZT", FactoryNotSent);
    take(header, "QJZT", PickupWaiting);
    take(header, "BXQN", QStringLiteral("F"));
    take(header, "ZY", QString());
    take(header, "BZ", QString());
    take(header, "SH", QStringLiteral("F"));
    header.post();
}

bool RepairOrderEditable(db::Dataset &header)
{
    return header.isActive() && !header.isEmpty() && header[QStringLiteral("WXZT")].asString() == RepairWaiting;
}

Result<std::optional<QString>> MatchPhrase(db::Connection &connection, const PhraseMember &member, const QString &typed)
{
    // An empty string is an answer (clear the field) and differs from the empty optional at the
    // end, which asks for the chooser.
    if (typed.isEmpty())
        return std::optional<QString>(QString());
    QStringList names;
    const QString sql = QStringLiteral("select MC from ") + member.table + QStringLiteral(" where BM=:code or") + like(QStringLiteral("MC")) +
                        QStringLiteral(" or") + like(QStringLiteral("JP"));
    if (!connection.forEachRow(sql, {{QStringLiteral("code"), typed}, {QStringLiteral("pattern"), containing(typed)}},
                               [&](const db::Row &row) { names << row.value(0).toString(); }))
        return Outcome::failure(connection.lastError());
    // Only a single hit is taken over, and an exact code has no priority. If "12" is the code of
    // one phrase and part of another's name, two names come back and the chooser decides.
    if (names.size() == 1)
        return std::optional<QString>(names.first());
    if (names.isEmpty() && member.typedKept)
        return std::optional<QString>(typed);
    return std::optional<QString>();
}

Outcome FindRepairCustomers(db::Dataset &partners, const QString &text, bool typed)
{
    QString sql = QStringLiteral("select * from BM_WLDW where BM=:code");
    db::Params params{{QStringLiteral("code"), text}};
    if (typed) {
        sql += QStringLiteral(" or") + like(QStringLiteral("JP"));
        params.insert(QStringLiteral("pattern"), containing(text));
    }
    if (!partners.open(sql + QStringLiteral(" order by BM"), params))
        return Outcome::failure(partners.lastError());
    return {};
}

void PutRepairCustomer(db::Dataset &header, db::Dataset &partner)
{
    const bool found = partner.isActive() && !partner.isEmpty();
    const auto text = [&](const char *field) { return found ? partner[QString::fromLatin1(field)].asString() : QString(); };
    // A header already being edited or appended keeps its state, and the post below then stores
    // its other pending changes as well.
    if (header.state() == db::DatasetState::Browse)
        header.edit();
    take(header, "DWBM", text("BM"));
    take(header, "DWMC", text("MC"));
    take(header, "DWDZ", text("DZ"));
    take(header, "LXDH", text("DH"));
    // Becomes the credit days from which CollectRepair works out SKQZ.
    take(header, "SKQX", found ? partner[QStringLiteral("XYTS")].asInteger() : 0);
    header.post();
}

Outcome FindRepairItems(db::Dataset &goods, const QString &text, bool typed)
{
    // The bracket stays open until the enabled condition is added. Without it "and" would bind
    // tighter than "or", and disabled goods would be found by their code.
    QString sql = QStringLiteral("select * from BM_SP where (BM=:code");
    db::Params params{{QStringLiteral("code"), text}, {QStringLiteral("enabled"), Enabled}};
    if (typed) {
        sql += QStringLiteral(" or") + like(QStringLiteral("JP"));
        params.insert(QStringLiteral("pattern"), containing(text));
    }
    if (!goods.open(sql + QStringLiteral(") and QY_FLAG=:enabled order by LB,BM"), params))
        return Outcome::failure(goods.lastError());
    return {};
}

void PutRepairItem(db::Dataset &header, db::Dataset &goods)
{
    if (header.state() == db::DatasetState::Browse)
        header.edit();
    // Unlike PutRepairCustomer this makes no check for a row, so goods must stand on one.
    take(header, "SPBM", goods[QStringLiteral("BM")].value());
    take(header, "SPMC", goods[QStringLiteral("MC")].value());
    for (const char *attribute : {"SX01", "SX02", "SX03", "SX04", "JLDW"})
        take(header, attribute, goods[QString::fromLatin1(attribute)].value());
    take(header, "SPSL", 1);
    header.post();
}

std::optional<RequiredField> MissingRepairField(db::Dataset &header)
{
    // The customer is required by name (DWMC), not by code. An order without DWBM passes, and its
    // collection then books no receivable. Text of spaces only counts as empty.
    static const RequiredField required[] = {{QStringLiteral("BMBM"), QStringLiteral("部门")},
                                             {QStringLiteral("DWMC"), QStringLiteral("客户")},
                                             {QStringLiteral("LXDH"), QStringLiteral("电话")},
                                             {QStringLiteral("SPMC"), QStringLiteral("商品名称")},
                                             {QStringLiteral("GZMS"), QStringLiteral("故障描述")}};
    for (const RequiredField &field : required) {
        if (header[field.field].asString().trimmed().isEmpty())
            return field;
    }
    return std::nullopt;
}

Result<QString> SaveRepairOrder(db::Connection &connection, db::Dataset &header, bool isNew)
{
    if (header.state() == db::DatasetState::Browse)
        header.edit();
    // Rebuilt at each save so that the summary follows a changed item. The outer QString makes a
    // finished string for the QVariant parameter, since with Qt's string builder enabled "+"
    // yields another type.
    take(header, "ZY", QString(QStringLiteral("维修[") + header[QStringLiteral("SPMC")].asString() + QLatin1Char(']')));
    header.post();
    db::Transaction transaction(connection);
    if (!transaction.active())
        return Outcome::failure(connection.lastError());
    return ClaimWriteAndCommit(connection, transaction, RepairKind, RepairHeaderTable, header[QStringLiteral("ID")].asString(),
                               isNew, {&header});
}

QString RepairDeleteRefusal(const QString &repairState)
{
    // Only these two states block a delete; any other value, an empty one included, passes.
    if (repairState != RepairUnderway && repairState != RepairDone)
        return {};
    return QStringLiteral("该单的[维修状态]是[") + repairState + QStringLiteral("]，不能删除！");
}

Outcome DeleteRepairOrder(db::Connection &connection, const QString &id)
{
    db::Transaction transaction(connection);
    if (!transaction.active())
        return Outcome::failure(connection.lastError());
    const db::Params params{{QStringLiteral("ID"), id}};
    QString state;
    // The lock keeps another workstation from starting the repair between this check and the
    // delete. If the row is already gone, state stays empty, the delete removes nothing and the
    // call succeeds.
    if (!connection.forEachRow(QStringLiteral("select WXZT from WXD_ZB where ID=:ID") + connection.forUpdateSql(), params,
                               [&](const db::Row &row) { state = row.value(0).toString(); }))
        return Outcome::failure(connection.lastError());
    if (const QString refusal = RepairDeleteRefusal(state); !refusal.isEmpty())
        return Outcome::failure(refusal);
    // Only the header row is deleted. The board allows parts only while an order is underway, and
    // CancelRepair deletes the lines on the way back to waiting.
    if (!connection.exec(QStringLiteral("delete from WXD_ZB where ID=:ID"), params) || !transaction.commit())
        return Outcome::failure(connection.lastError());
    return {};
}
