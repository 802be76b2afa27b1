#pragma once
// "固定资产清单": the asset register by category, use state, department and register state.
#include "assets_hr/forms/AssetListWindow.h"

class QCheckBox;
class QComboBox;

class TFormFA_List : public AssetListWindow {
    Q_OBJECT
public:
    explicit TFormFA_List(QWidget *parent = nullptr);

protected:
    bool openRows() override;

private:
    QComboBox *m_category = nullptr, *m_useState = nullptr, *m_department = nullptr;
    QCheckBox *m_inRegister = nullptr, *m_retired = nullptr;
};
