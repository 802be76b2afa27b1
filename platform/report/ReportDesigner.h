#pragma once
// The template designer: the bands of a template stacked on a page-wide canvas, their objects
// added from the tool bar, moved and resized with the mouse (the lower-right corner resizes),
// their text and properties edited at the side, and the template saved to its file.
#include "platform/report/ReportTemplate.h"

#include <QDialog>

class QAction;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGraphicsScene;
class QGraphicsView;
class QLineEdit;
class QSpinBox;
class QStackedWidget;

namespace report {

class ReportDesigner : public QDialog {
    Q_OBJECT
public:
    // Loads the file; isLoaded() tells whether that worked (loadError() says why not).
    explicit ReportDesigner(const QString &path, QWidget *parent = nullptr);
    ~ReportDesigner() override;

    bool isLoaded() const { return m_loaded; }
    QString loadError() const { return m_loadError; }
    const ReportTemplate &reportTemplate() const { return m_template; }
    bool isModified() const { return m_modified; }

    bool save(); // writes the file; a message on failure
    // The selection: a band, and an object of it or -1.
    int selectedBand() const { return m_band; }
    int selectedObject() const { return m_object; }
    void select(int band, int object);

    // Called by the canvas items after the mouse moved or resized an object (mm, band-relative).
    void objectGeometryChanged(int band, int object, const QRectF &rect);

protected:
    void reject() override; // asks before dropping changes

private:
    void createActions();
    QWidget *createObjectPanel();
    QWidget *createBandPanel();
    QWidget *createPagePanel();
    void rebuildScene();
    void addObject(ObjectKind kind);
    void addBand();
    void deleteSelection();
    void showProperties();
    void applyObjectProperties();
    void applyBandProperties();
    void applyPageProperties();
    void markModified();
    ReportObject *currentObject();

    QString m_path;
    ReportTemplate m_template;
    bool m_loaded = false;
    QString m_loadError;
    bool m_modified = false;
    bool m_showing = false; // filling the property widgets, not editing
    int m_band = -1;
    int m_object = -1;

    QGraphicsScene *m_scene = nullptr;
    QGraphicsView *m_view = nullptr;
    QStackedWidget *m_panels = nullptr;
    QComboBox *BandKindBox = nullptr;
    // object properties
    QLineEdit *PropText = nullptr;
    QDoubleSpinBox *PropX = nullptr, *PropY = nullptr, *PropWidth = nullptr, *PropHeight = nullptr;
    QDoubleSpinBox *PropFontSize = nullptr, *PropLineWidth = nullptr;
    QLineEdit *PropFontFamily = nullptr;
    QCheckBox *PropBold = nullptr, *PropWordWrap = nullptr, *PropShowText = nullptr;
    QComboBox *PropAlign = nullptr, *PropVAlign = nullptr, *PropSymbology = nullptr;
    QLineEdit *PropFormat = nullptr, *PropBorders = nullptr;
    // band properties
    QDoubleSpinBox *PropBandHeight = nullptr;
    QLineEdit *PropBandDataset = nullptr, *PropBandGroup = nullptr;
    QCheckBox *PropBandStretch = nullptr;
    // page properties
    QLineEdit *PropTitle = nullptr;
    QDoubleSpinBox *PropPaperWidth = nullptr, *PropPaperHeight = nullptr;
    QDoubleSpinBox *PropMarginLeft = nullptr, *PropMarginTop = nullptr, *PropMarginRight = nullptr,
                   *PropMarginBottom = nullptr;
    QCheckBox *PropLandscape = nullptr;
    QSpinBox *PropLabelColumns = nullptr, *PropLabelRows = nullptr;
};

// Opens the designer on the file modally; shows why when the file cannot be read.
void DesignReportFile(const QString &path, QWidget *parent = nullptr);

} // namespace report
