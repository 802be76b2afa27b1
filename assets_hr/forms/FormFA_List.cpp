/*
 * Fills a row of filter controls once in the constructor and turns their state into the argument
 * of a single query. The controls are created and filled first, then placed in the condition row,
 * and the columns are declared last. openRows reads the controls afresh whenever it is called, so
 * a changed filter shows its effect the next time the rows are opened.
 */
#include "assets_hr/forms/FormFA_List.h"

#include "assets_hr/AssetLists.h"
#include "core/DataModule.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>

TFormFA_List::TFormFA_List(QWidget *parent)
    : AssetListWindow(parent, QStringLiteral("FormFA_List"), QStringLiteral("固定资产清单"),
                      {QStringLiteral("Code"), QStringLiteral("Name")}, QStringLiteral("Code"))
{
    m_category = CategoryChoiceBox(this);
    m_useState = new QComboBox(this);
    m_useState->setObjectName(QStringLiteral("cb_UseState"));
    m_useState->addItem(AllItems);
    m_useState->addItems(AssetUseStates());
    m_department = new QComboBox(this);
    m_department->setObjectName(QStringLiteral("cb_UseDept"));
    m_department->addItem(AllItems);
    // A failed read gives no message: the box then offers just AllItems and the window still
    // opens.
    if (const Result<QStringList> names = LoadUseDepartments(FormDM->MainConnection); names)
        m_department->addItems(names.value());
    m_inRegister = new QCheckBox(InRegister, this);
    m_inRegister->setObjectName(QStringLiteral("cbInRegister"));
    m_retired = new QCheckBox(Retired, this);
    m_retired->setObjectName(QStringLiteral("cbRetired"));
    // The counter places the controls from index 0, ahead of whatever the row already holds:
    // labels at 0, 2 and 4, their boxes at 1, 3 and 5, the check boxes at 6 and 7.
    int at = 0;
    for (const auto &[title, control] : {std::pair<const char *, QWidget *>{"资产类别：", m_category}, {"使用情况：", m_useState},
                                         {"使用部门：", m_department}}) {
        conditionRow()->insertWidget(at++, new QLabel(QString::fromUtf8(title), this));
        conditionRow()->insertWidget(at++, control);
    }
    conditionRow()->insertWidget(at++, m_inRegister);
    conditionRow()->insertWidget(at++, m_retired);
    addColumns({{"InState", "在册状态"}, {"TypeName", "资产类别"}, {"Code", "资产编号"}, {"Name", "资产名称"},
                {"Specs", "型号规格"}, {"Factory", "生产厂家"}, {"ProductionDate", "生产日期"}, {"Uses", "用途"},
                {"Locat", "存放位置"}, {"UseState", "使用情况"}, {"UseDept", "使用部门"}, {"Remark", "备注"},
                {"AddMode", "增加方式"}, {"DepMode", "折旧类型"}, {"OrgValue", "原值"}, {"AccDepValue", "累计折旧"},
                {"RemainderValue", "净值"}, {"NetRate", "净残值率"}, {"NetValue", "预计净残值"}, {"LifeSpan", "预计使用期间数"},
                {"WorkUnit", "工作量单位"}, {"LastDepPerid", "入账前已提折旧期间数"}, {"LastDepValue", "入账前已提折旧金额"},
                {"AccDepPerid", "累计折旧期间数"}, {"PerRate", "折旧率"}, {"PerValue", "折旧额"},
                {"FaSubCode", "固定资产科目编码"}, {"FaSubName", "固定资产科目"}, {"AccDepSubCode", "累计折旧科目编码"},
                {"AccDepSubName", "累计折旧科目"}, {"DepExpSubCode", "折旧费用科目编码"}, {"DepExpSubName", "折旧费用科目"}});
}

bool TFormFA_List::openRows()
{
    // The category is passed as its item's data, the other two as visible text, so AllItems itself
    // is handed over when no use state or department is picked.
    return OpenAssetList(rows(), {m_category->currentData().toString(), m_useState->currentText(), m_department->currentText(),
                                  m_inRegister->isChecked(), m_retired->isChecked()});
}
