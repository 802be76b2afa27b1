/*
 * Builds the list window of asset change records: a row of conditions above a fixed set of
 * columns, on top of the shared asset list window. The constructor creates the condition controls
 * and the columns and loads no rows itself. openRows turns whatever the controls hold at that
 * moment into the query, so the controls are the only state kept here.
 */
#include "assets_hr/forms/FormFA_Changes.h"

#include "assets_hr/AssetLists.h"
#include "core/DataModule.h"
#include "core/Periods.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>

TFormFA_Changes::TFormFA_Changes(QWidget *parent)
    : AssetListWindow(parent, QStringLiteral("FormFA_Changes"), QStringLiteral("固定资产变动情况"),
                      {QStringLiteral("FaCode"), QStringLiteral("FaName"), QStringLiteral("ChangeType")}, QStringLiteral("FaCode"))
{
    auto *presets = new QComboBox(this);
    presets->setObjectName(QStringLiteral("cb_Period"));
    m_from = PeriodDateBox("de_From", this);
    // The range starts on 1 January of the server's year, so a server date of 2024-05-17 gives
    // 2024-01-01.
    m_from->setDate(QDate(ServerToday.year(), 1, 1));
    m_to = PeriodDateBox("de_To", this);
    ConnectPeriodList(presets, m_from, m_to);
    m_category = CategoryChoiceBox(this);
    m_unbooked = new QCheckBox(QStringLiteral("未记账"), this);
    m_unbooked->setObjectName(QStringLiteral("cbUnbooked"));
    int at = 0;
    // The list type is spelled out because labels, combo boxes and date boxes are different
    // pointer types and none could be deduced. Counting up from 0 puts the seven controls at
    // positions 0 to 6, ahead of anything the row already holds.
    for (QWidget *control : std::initializer_list<QWidget *>{new QLabel(QStringLiteral("日期范围："), this), presets, m_from,
                                                            m_to, new QLabel(QStringLiteral("资产类别："), this), m_category,
                                                            m_unbooked})
        conditionRow()->insertWidget(at++, control);
    addColumns({{"ChangeDate", "变动日期"}, {"ChangeType", "变动方式"}, {"VoucherWord", "记账凭证字"},
                {"VoucherNumber", "记账凭证号"}, {"FaCode", "资产编号"}, {"FaName", "资产名称"}, {"Specs", "型号规格"},
                {"Factory", "生产厂家"}, {"Remark", "备注"}, {"OrgValueDedit", "原值|借方"}, {"OrgValueCredit", "原值|贷方"},
                {"AccDepDedit", "累计折旧|借方"}, {"AccDepCredit", "累计折旧|贷方"}, {"LifeSpan", "预计使用期间数"},
                {"NetValue", "预计净残值"}, {"DepMode", "变动后|折旧方法"}, {"UseState", "变动后|使用情况"},
                {"UseDept", "变动后|使用部门"}, {"Locat", "变动后|存放位置"}, {"FaSubCode", "变动后|固定资产科目编码"},
                {"FaSubName", "变动后|固定资产科目"}, {"AccDepSubCode", "变动后|累计折旧科目编码"},
                {"AccDepSubName", "变动后|累计折旧科目"}, {"DepExpSubCode", "变动后|折旧费用科目编码"},
                {"DepExpSubName", "变动后|折旧费用科目"}});
}

bool TFormFA_Changes::openRows()
{
    // The category condition is the data stored with the chosen entry, not the text shown for it.
    return OpenChangeList(rows(), {m_from->date(), m_to->date(), m_category->currentData().toString(), m_unbooked->isChecked()});
}
