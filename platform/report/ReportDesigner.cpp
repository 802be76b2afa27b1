/*
 * Shows a report template as a canvas measured in millimetres and keeps the template, the canvas
 * and the property panels in step. The template and a selection of two indexes, band and object,
 * are the lasting state; canvas items hold copies and are thrown away at each rebuild. Edits in a
 * panel are written to the template, which is then drawn afresh. A mouse drag changes just its
 * item until the button is released, when the new rectangle goes into the template and the panel
 * is refilled. Selecting changes the indexes and the panel without a rebuild.
 */
#include "platform/report/ReportDesigner.h"
#include "platform/ui/Messages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyleOptionGraphicsItem>
#include <QToolBar>
#include <QVBoxLayout>

namespace report {

namespace {

constexpr double ViewScale = 4;    // screen pixels per mm at 100 %
// The gap is added before each band when the scene is stacked, so the caption never lies on the
// band above or under its own.
constexpr double BandGap = 6;      // mm above each band for its name
constexpr double Snap = 0.5;       // mm
constexpr double HandleSize = 2;   // mm, the resize corner
// Also the least size of the rectangle an item occupies: a line of height 0 still gets an area 1
// mm high that can be hit and dragged.
constexpr double MinSize = 1;      // mm, what the mouse can still grip

// The list order is the order of choices in BandKindBox. A kind missing here can't be added by the
// user and shows an empty caption on the canvas.
const QList<std::pair<BandKind, QString>> &bandCaptions()
{
    static const QList<std::pair<BandKind, QString>> captions = {
        {BandKind::ReportTitle, QStringLiteral("报表标题")}, {BandKind::PageHeader, QStringLiteral("页眉")},
        {BandKind::GroupHeader, QStringLiteral("分组头")},   {BandKind::MasterData, QStringLiteral("主数据")},
        {BandKind::GroupFooter, QStringLiteral("分组尾")},   {BandKind::PageFooter, QStringLiteral("页脚")},
        {BandKind::Summary, QStringLiteral("报表合计")}};
    return captions;
}

QString bandCaption(BandKind kind)
{
    for (const auto &[k, caption] : bandCaptions())
        if (k == kind)
            return caption;
    return {};
}

double snapped(double value)
{
    return std::round(value / Snap) * Snap;
}

// One object on the canvas, a child of its band's item; positions are band-relative mm.
class ObjectItem final : public QGraphicsRectItem {
public:
    // The object is copied, not referenced, so a drag can change the copy freely, and an append or
    // removal in the template's list can't leave the item with a dangling reference. Band and
    // index are the only way back to the template, so they hold only until the next insertion or
    // removal, after which the scene has to be rebuilt.
    ObjectItem(ReportDesigner *designer, int band, int index, const ReportObject &object, QGraphicsItem *parent)
        : QGraphicsRectItem(parent), m_designer(designer), m_band(band), m_index(index), m_object(object)
    {
        // ItemSendsGeometryChanges makes Qt call itemChange before a move; without it a dragged
        // object would neither snap nor stay inside its band.
        setFlags(ItemIsMovable | ItemIsSelectable | ItemSendsGeometryChanges);
        setPos(object.rect.topLeft());
        // The item's rectangle is local and starts at 0,0, since the position is held by pos().
        // The minimum applies to this rectangle only; m_object keeps the true size until a resize.
        setRect(0, 0, qMax(object.rect.width(), MinSize), qMax(object.rect.height(), MinSize));
        setToolTip(object.name.isEmpty() ? object.text : object.name);
    }

    int index() const { return m_index; }

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override
    {
        // Uses the object's true size, not rect(): a line of 30 x 0 is drawn flat although the
        // item is 1 mm high.
        const QRectF r(0, 0, m_object.rect.width(), m_object.rect.height());
        painter->setBrush(Qt::NoBrush);
        switch (m_object.kind) {
        case ObjectKind::Text: paintText(painter, r); break;
        case ObjectKind::Line:
            // The scene unit is the millimetre, so the line width is used as it is and grows with
            // the zoom.
            painter->setPen(QPen(m_object.color, m_object.lineWidth));
            painter->drawLine(r.topLeft(), r.bottomRight());
            break;
        case ObjectKind::Frame:
            painter->setPen(QPen(m_object.color, m_object.lineWidth));
            painter->drawRect(r);
            break;
        case ObjectKind::Picture: paintPlaceholder(painter, r, QStringLiteral("图片 ") + m_object.text); break;
        case ObjectKind::Barcode:
            paintPlaceholder(painter, r, symbologyName(m_object.symbology) + QLatin1Char(' ') + m_object.text);
            break;
        }
        // The outline and handle follow the scene's own selection flag, not the designer's
        // indexes. They use rect(), so even a flat line gets a visible box.
        if (isSelected()) {
            painter->setPen(QPen(Qt::blue, 0, Qt::DashLine));
            painter->drawRect(rect());
            painter->fillRect(handle(), Qt::blue);
        }
    }

protected:
    // Qt passes the proposed position and takes the returned one instead, so a drag moves in steps
    // of 0.5 mm and stops at the band's edges. In a band 190 mm wide, an object 30 mm wide can go
    // no further right than x = 160.
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override
    {
        if (change != ItemPositionChange || !parentItem())
            return QGraphicsRectItem::itemChange(change, value);
        const QRectF band = parentItem()->boundingRect();
        const QPointF p = value.toPointF();
        // The inner qMax keeps the upper limit from falling below 0 when the object is larger than
        // its band; such an object is held at 0 on that axis.
        return QPointF(qBound(0.0, snapped(p.x()), qMax(0.0, band.width() - rect().width())),
                       qBound(0.0, snapped(p.y()), qMax(0.0, band.height() - rect().height())));
    }

    // Decides for the whole gesture whether it is a resize or a move; the move and release
    // handlers only look at m_resizing. The position and size at the press are kept, so each later
    // step is computed from the start and rounding doesn't add up.
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override
    {
        m_designer->select(m_band, m_index);
        // The handle is widened by 0.5 mm on each side, which makes the 2 mm corner a 3 mm target.
        m_resizing = handle().adjusted(-0.5, -0.5, 0.5, 0.5).contains(event->pos());
        m_pressPos = event->pos();
        m_pressSize = rect().size();
        // The base class selects the item and starts the move. It is left out while resizing, or
        // the object would be dragged along with its corner.
        if (!m_resizing)
            QGraphicsRectItem::mousePressEvent(event);
    }

    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override
    {
        if (!m_resizing) {
            QGraphicsRectItem::mouseMoveEvent(event);
            return;
        }
        // Both points are in item coordinates, and the item's position stays put during a resize,
        // so the difference is the change in size. From 30 x 5, a pull of 4.3 and 0.2 gives 34.3
        // and 5.2, snapped to 34.5 x 5.
        const QPointF pulled = event->pos() - m_pressPos;
        prepareGeometryChange();
        setRect(0, 0, qMax(MinSize, snapped(m_pressSize.width() + pulled.x())),
                qMax(MinSize, snapped(m_pressSize.height() + pulled.y())));
        // paint draws from m_object, so the copy must follow for the object to change under the
        // mouse.
        m_object.rect.setSize(rect().size());
    }

    // The one place where a gesture reaches the template. A move has changed only pos(), so the
    // top-left corner is taken over here, while a resize has already put its size into m_object.
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override
    {
        if (!m_resizing)
            QGraphicsRectItem::mouseReleaseEvent(event);
        m_resizing = false;
        m_object.rect.moveTopLeft(pos());
        m_designer->objectGeometryChanged(m_band, m_index, m_object.rect);
    }

private:
    QRectF handle() const
    {
        return QRectF(rect().bottomRight() - QPointF(HandleSize, HandleSize), QSizeF(HandleSize, HandleSize));
    }

    void paintText(QPainter *painter, const QRectF &r) const
    {
        // The dotted outline is a drawing aid that shows the text's area; the object's own borders
        // are drawn over it. Pen width 0 means one pixel at any zoom.
        painter->setPen(QPen(Qt::lightGray, 0, Qt::DotLine));
        painter->drawRect(r);
        painter->setPen(QPen(m_object.color, m_object.lineWidth));
        const Borders &b = m_object.borders;
        if (b.left)
            painter->drawLine(r.topLeft(), r.bottomLeft());
        if (b.top)
            painter->drawLine(r.topLeft(), r.topRight());
        if (b.right)
            painter->drawLine(r.topRight(), r.bottomRight());
        if (b.bottom)
            painter->drawLine(r.bottomLeft(), r.bottomRight());
        // Fonts are sized in tenths of a millimetre on a painter scaled down by ten.
        QFont font(m_object.font.family);
        // A point is 25.4 / 72 mm, and ten units make one millimetre: 10 points give 35.28, so 35
        // units or 3.5 mm. Pixel sizes are whole numbers, which would be far too coarse in plain
        // millimetres; qMax keeps the size above 0, which Qt doesn't accept.
        font.setPixelSize(qMax(1, qRound(m_object.font.pointSize * 25.4 / 72 * 10)));
        font.setBold(m_object.font.bold);
        font.setItalic(m_object.font.italic);
        font.setUnderline(m_object.font.underline);
        painter->save();
        // The clip is set before scaling, so r is still in millimetres. It hides text that runs
        // past the object; restore() below removes both clip and scale.
        painter->setClipRect(r);
        painter->scale(0.1, 0.1);
        painter->setFont(font);
        int flags = m_object.align == HAlign::Left ? Qt::AlignLeft
                    : m_object.align == HAlign::Center ? Qt::AlignHCenter : Qt::AlignRight;
        flags |= m_object.valign == VAlign::Top ? Qt::AlignTop
                 : m_object.valign == VAlign::Center ? Qt::AlignVCenter : Qt::AlignBottom;
        if (m_object.wordWrap)
            flags |= Qt::TextWordWrap;
        // The rectangle is converted to tenths of a millimetre and drawn in by 5 units, or 0.5 mm,
        // on the left and right: a width of 30 mm runs from 5 to 295.
        painter->drawText(QRectF(r.x() * 10 + 5, r.y() * 10, r.width() * 10 - 10, r.height() * 10), flags, m_object.text);
        painter->restore();
    }

    // Stands in for pictures and barcodes, whose content isn't drawn here: a hatched box with the
    // text as caption. It uses the same tenfold scale as paintText, so 30 font pixels are 3 mm
    // high.
    static void paintPlaceholder(QPainter *painter, const QRectF &r, const QString &caption)
    {
        painter->fillRect(r, QBrush(QColor(230, 230, 230), Qt::BDiagPattern));
        painter->setPen(QPen(Qt::darkGray, 0));
        painter->drawRect(r);
        painter->save();
        painter->scale(0.1, 0.1);
        QFont font;
        font.setPixelSize(30);
        painter->setFont(font);
        painter->drawText(QRectF(r.x() * 10, r.y() * 10, r.width() * 10, r.height() * 10), Qt::AlignCenter | Qt::TextWordWrap,
                          caption);
        painter->restore();
    }

    ReportDesigner *m_designer;
    int m_band;
    int m_index;
    ReportObject m_object;
    bool m_resizing = false;
    QPointF m_pressPos;
    QSizeF m_pressSize;
};

// A band: a light rectangle as wide as the printable area; a click selects it.
class BandItem final : public QGraphicsRectItem {
public:
    BandItem(ReportDesigner *designer, int band, const QRectF &rect) : QGraphicsRectItem(rect), m_designer(designer), m_band(band)
    {
        // With pen width 0 the bounding rectangle equals the band's rectangle. ObjectItem takes
        // its limits from that bounding rectangle, so a thicker pen would let objects pass the
        // band's edge.
        setPen(QPen(QColor(160, 160, 200), 0));
        setBrush(QColor(250, 250, 255));
    }

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override
    {
        // Object -1 selects the band itself and clears any object selection. Objects are child
        // items in front of the band, so a click on one reaches the object first.
        m_designer->select(m_band, -1);
        QGraphicsRectItem::mousePressEvent(event);
    }

private:
    ReportDesigner *m_designer;
    int m_band;
};

// The step of 0.5 matches the canvas grid, while the single decimal lets finer positions be typed.
// Values outside the range are clamped by the box.
QDoubleSpinBox *spin(const char *name, double maximum, QWidget *parent, double minimum = 0)
{
    auto *box = new QDoubleSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setRange(minimum, maximum);
    box->setDecimals(1);
    box->setSingleStep(0.5);
    box->setSuffix(QStringLiteral(" mm"));
    return box;
}

QLineEdit *edit(const char *name, QWidget *parent)
{
    auto *line = new QLineEdit(parent);
    line->setObjectName(QLatin1String(name));
    return line;
}

QCheckBox *check(const char *name, const QString &text, QWidget *parent)
{
    auto *box = new QCheckBox(text, parent);
    box->setObjectName(QLatin1String(name));
    return box;
}

QComboBox *combo(const char *name, const QStringList &items, QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    box->addItems(items);
    return box;
}

// Uses the enum's number as the item index, so the items of such a box must be listed in the order
// of the enum's values; applyObjectProperties casts the index back in the same way.
template <typename Enum> void setCombo(QComboBox *box, Enum value)
{
    box->setCurrentIndex(int(value));
}

} // namespace

// The window is built in full even when loading fails, on a default template; the caller must
// check isLoaded() before showing it. The scene, the panels and their widgets have to exist before
// rebuildScene and showProperties at the end, which use them without null checks.
ReportDesigner::ReportDesigner(const QString &path, QWidget *parent) : QDialog(parent), m_path(path)
{
    setObjectName(QStringLiteral("ReportDesigner"));
    setWindowTitle(QStringLiteral("报表设计 - ") + path);
    const Result<ReportTemplate> loaded = loadTemplate(path);
    m_loaded = loaded.ok();
    if (loaded)
        m_template = loaded.value();
    else
        m_loadError = loaded.message();
    m_scene = new QGraphicsScene(this);
    m_view = new QGraphicsView(m_scene, this);
    m_view->setObjectName(QStringLiteral("DesignView"));
    m_view->setTransform(QTransform::fromScale(ViewScale, ViewScale));
    m_view->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_view->setRenderHint(QPainter::Antialiasing);
    // The order of the pages matters: showProperties picks them by number, 0 for page, 1 for band
    // and 2 for object.
    m_panels = new QStackedWidget(this);
    m_panels->addWidget(createPagePanel());
    m_panels->addWidget(createBandPanel());
    m_panels->addWidget(createObjectPanel());
    auto *splitter = new QSplitter(this);
    splitter->addWidget(m_view);
    splitter->addWidget(m_panels);
    splitter->setStretchFactor(0, 1);
    m_panels->setMaximumWidth(380);
    auto *layout = new QVBoxLayout(this);
    auto *toolBar = new QToolBar(this);
    toolBar->setObjectName(QStringLiteral("DesignTools"));
    layout->setMenuBar(toolBar);
    layout->addWidget(splitter);
    BandKindBox = combo("BandKindBox", {}, this);
    // The kind's number is stored as item data, so addBand doesn't depend on the order of the
    // captions.
    for (const auto &[kind, caption] : bandCaptions())
        BandKindBox->addItem(caption, int(kind));
    createActions();
    // The buttons appear in the order in which createActions added the actions. The kind box is
    // put just before the action that reads it, found by object name, so renaming that action
    // would leave the box off the tool bar.
    for (QAction *action : actions()) {
        if (action->objectName() == QLatin1String("actAddBand"))
            toolBar->addWidget(BandKindBox);
        toolBar->addAction(action);
    }
    resize(1100, 750);
    rebuildScene();
    showProperties();
}

ReportDesigner::~ReportDesigner() = default;

void ReportDesigner::createActions()
{
    const QList<std::tuple<const char *, QString, std::function<void()>>> list = {
        {"actText", QStringLiteral("文本"), [this] { addObject(ObjectKind::Text); }},
        {"actLine", QStringLiteral("线条"), [this] { addObject(ObjectKind::Line); }},
        {"actFrame", QStringLiteral("方框"), [this] { addObject(ObjectKind::Frame); }},
        {"actPicture", QStringLiteral("图片"), [this] { addObject(ObjectKind::Picture); }},
        {"actBarcode", QStringLiteral("条码"), [this] { addObject(ObjectKind::Barcode); }},
        {"actDelete", QStringLiteral("删除"), [this] { deleteSelection(); }},
        {"actAddBand", QStringLiteral("添加区"), [this] { addBand(); }},
        {"actPage", QStringLiteral("页面设置"), [this] { select(-1, -1); }},
        {"actSave", QStringLiteral("保存[&S]"), [this] { save(); }},
        {"actClose", QStringLiteral("退出[&E]"), [this] { reject(); }},
    };
    for (const auto &[name, text, handler] : list) {
        auto *action = new QAction(text, this);
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this, handler);
        // Adding the action to the dialog makes its shortcut work in the window and puts it in
        // actions(), from which the constructor fills the tool bar.
        addAction(action);
    }
    // The result of findChild is used unchecked, so the names here must stay equal to those in the
    // list above.
    findChild<QAction *>(QStringLiteral("actDelete"))->setShortcut(QKeySequence::Delete);
    findChild<QAction *>(QStringLiteral("actSave"))->setShortcut(QKeySequence::Save);
}

QWidget *ReportDesigner::createObjectPanel()
{
    auto *panel = new QWidget(this);
    auto *form = new QFormLayout(panel);
    PropText = edit("PropText", panel);
    PropX = spin("PropX", 2000, panel);
    PropY = spin("PropY", 2000, panel);
    PropWidth = spin("PropWidth", 2000, panel);
    PropHeight = spin("PropHeight", 2000, panel);
    PropFontFamily = edit("PropFontFamily", panel);
    PropFontSize = spin("PropFontSize", 200, panel, 1);
    PropFontSize->setSuffix(QStringLiteral(" 磅"));
    PropBold = check("PropBold", QStringLiteral("粗体"), panel);
    PropAlign = combo("PropAlign", {QStringLiteral("左"), QStringLiteral("中"), QStringLiteral("右")}, panel);
    PropVAlign = combo("PropVAlign", {QStringLiteral("上"), QStringLiteral("中"), QStringLiteral("下")}, panel);
    PropWordWrap = check("PropWordWrap", QStringLiteral("自动换行"), panel);
    PropFormat = edit("PropFormat", panel);
    PropFormat->setPlaceholderText(QStringLiteral("0.00  #,##0.00  yyyy-mm-dd"));
    PropBorders = edit("PropBorders", panel);
    PropBorders->setPlaceholderText(QStringLiteral("l t r b"));
    PropLineWidth = spin("PropLineWidth", 10, panel);
    // A width of 0.12 would be shown, and written back, as 0.1 if the box kept the single decimal
    // that spin() sets.
    PropLineWidth->setDecimals(2);
    PropLineWidth->setSingleStep(0.1);
    PropSymbology = combo("PropSymbology", {QStringLiteral("EAN-13"), QStringLiteral("Code 128"), QStringLiteral("QR")}, panel);
    PropShowText = check("PropShowText", QStringLiteral("显示条码数字"), panel);
    form->addRow(new QLabel(QStringLiteral("对象属性"), panel));
    form->addRow(QStringLiteral("内容："), PropText);
    form->addRow(QStringLiteral("左："), PropX);
    form->addRow(QStringLiteral("上："), PropY);
    form->addRow(QStringLiteral("宽："), PropWidth);
    form->addRow(QStringLiteral("高："), PropHeight);
    form->addRow(QStringLiteral("字体："), PropFontFamily);
    form->addRow(QStringLiteral("字号："), PropFontSize);
    form->addRow(QString(), PropBold);
    form->addRow(QStringLiteral("水平对齐："), PropAlign);
    form->addRow(QStringLiteral("垂直对齐："), PropVAlign);
    form->addRow(QString(), PropWordWrap);
    form->addRow(QStringLiteral("显示格式："), PropFormat);
    form->addRow(QStringLiteral("边框："), PropBorders);
    form->addRow(QStringLiteral("线宽："), PropLineWidth);
    form->addRow(QStringLiteral("条码类型："), PropSymbology);
    form->addRow(QString(), PropShowText);
    form->addRow(new QLabel(QStringLiteral("内容中方括号内为变量或表达式，如 [SQL_MX.\"SPMC\"]、[SUM(SQL_MX.\"JE\")]、第[PAGE#]页。"), panel));
    // textEdited is sent for typing only, but the signals of the spin boxes, check boxes and combo
    // boxes below also fire when showProperties sets a value. That is why the handler has to test
    // m_showing.
    for (QLineEdit *line : {PropText, PropFontFamily, PropFormat, PropBorders})
        connect(line, &QLineEdit::textEdited, this, &ReportDesigner::applyObjectProperties);
    for (QDoubleSpinBox *box : {PropX, PropY, PropWidth, PropHeight, PropFontSize, PropLineWidth})
        connect(box, &QDoubleSpinBox::valueChanged, this, &ReportDesigner::applyObjectProperties);
    for (QCheckBox *box : {PropBold, PropWordWrap, PropShowText})
        connect(box, &QCheckBox::toggled, this, &ReportDesigner::applyObjectProperties);
    for (QComboBox *box : {PropAlign, PropVAlign, PropSymbology})
        connect(box, &QComboBox::currentIndexChanged, this, &ReportDesigner::applyObjectProperties);
    return panel;
}

QWidget *ReportDesigner::createBandPanel()
{
    auto *panel = new QWidget(this);
    auto *form = new QFormLayout(panel);
    PropBandHeight = spin("PropBandHeight", 2000, panel);
    PropBandDataset = edit("PropBandDataset", panel);
    PropBandGroup = edit("PropBandGroup", panel);
    PropBandStretch = check("PropBandStretch", QStringLiteral("随内容伸展"), panel);
    form->addRow(new QLabel(QStringLiteral("区属性"), panel));
    form->addRow(QStringLiteral("高度："), PropBandHeight);
    form->addRow(QStringLiteral("数据集："), PropBandDataset);
    form->addRow(QStringLiteral("分组条件："), PropBandGroup);
    form->addRow(QString(), PropBandStretch);
    connect(PropBandHeight, &QDoubleSpinBox::valueChanged, this, &ReportDesigner::applyBandProperties);
    connect(PropBandDataset, &QLineEdit::textEdited, this, &ReportDesigner::applyBandProperties);
    connect(PropBandGroup, &QLineEdit::textEdited, this, &ReportDesigner::applyBandProperties);
    connect(PropBandStretch, &QCheckBox::toggled, this, &ReportDesigner::applyBandProperties);
    return panel;
}

QWidget *ReportDesigner::createPagePanel()
{
    auto *panel = new QWidget(this);
    auto *form = new QFormLayout(panel);
    PropTitle = edit("PropTitle", panel);
    PropPaperWidth = spin("PropPaperWidth", 2000, panel, 10);
    PropPaperHeight = spin("PropPaperHeight", 5000, panel, 10);
    PropLandscape = check("PropLandscape", QStringLiteral("横向"), panel);
    PropMarginLeft = spin("PropMarginLeft", 200, panel);
    PropMarginTop = spin("PropMarginTop", 200, panel);
    PropMarginRight = spin("PropMarginRight", 200, panel);
    PropMarginBottom = spin("PropMarginBottom", 200, panel);
    PropLabelColumns = new QSpinBox(panel);
    PropLabelColumns->setObjectName(QStringLiteral("PropLabelColumns"));
    PropLabelRows = new QSpinBox(panel);
    PropLabelRows->setObjectName(QStringLiteral("PropLabelRows"));
    // At least one column and one row, so the counts written to the template from here are never
    // 0.
    for (QSpinBox *box : {PropLabelColumns, PropLabelRows})
        box->setRange(1, 50);
    form->addRow(new QLabel(QStringLiteral("页面设置"), panel));
    form->addRow(QStringLiteral("标题："), PropTitle);
    form->addRow(QStringLiteral("纸宽："), PropPaperWidth);
    form->addRow(QStringLiteral("纸高："), PropPaperHeight);
    form->addRow(QString(), PropLandscape);
    form->addRow(QStringLiteral("左边距："), PropMarginLeft);
    form->addRow(QStringLiteral("上边距："), PropMarginTop);
    form->addRow(QStringLiteral("右边距："), PropMarginRight);
    form->addRow(QStringLiteral("下边距："), PropMarginBottom);
    form->addRow(QStringLiteral("每页标签列数："), PropLabelColumns);
    form->addRow(QStringLiteral("每页标签行数："), PropLabelRows);
    connect(PropTitle, &QLineEdit::textEdited, this, &ReportDesigner::applyPageProperties);
    for (QDoubleSpinBox *box : {PropPaperWidth, PropPaperHeight, PropMarginLeft, PropMarginTop, PropMarginRight, PropMarginBottom})
        connect(box, &QDoubleSpinBox::valueChanged, this, &ReportDesigner::applyPageProperties);
    connect(PropLandscape, &QCheckBox::toggled, this, &ReportDesigner::applyPageProperties);
    for (QSpinBox *box : {PropLabelColumns, PropLabelRows})
        connect(box, &QSpinBox::valueChanged, this, &ReportDesigner::applyPageProperties);
    return panel;
}

// Deletes all items and builds new ones from the template, so no item pointer may be kept across a
// call, and no item may cause one from its own mouse handler. It is needed after any change to the
// template that the canvas doesn't show already. The selection survives because it is held as
// indexes.
void ReportDesigner::rebuildScene()
{
    m_scene->clear();
    // An empty label size is taken as a page without labels; then the bands are as wide as the
    // printable area, otherwise as wide as one label.
    const QSizeF label = m_template.page.labelSize();
    const double width = label.isEmpty() ? m_template.page.printable().width() : label.width();
    double y = 0;
    for (int b = 0; b < m_template.bands.size(); ++b) {
        const Band &band = m_template.bands[b];
        // On a label page the master band is drawn as high as the label, whatever height it holds
        // itself; the other bands keep their own.
        const double height = !label.isEmpty() && band.kind == BandKind::MasterData ? label.height() : band.height;
        auto *caption = m_scene->addSimpleText(bandCaption(band.kind) +
                                               (band.dataset.isEmpty() ? QString() : QStringLiteral("：") + band.dataset) +
                                               (band.group.isEmpty() ? QString() : QStringLiteral("：") + band.group));
        caption->setPos(0, y + 1);
        caption->setScale(0.25); // a 12-pixel caption at the view's scale
        auto *bandItem = new BandItem(this, b, QRectF(0, 0, width, qMax(height, MinSize)));
        bandItem->setPos(0, y + BandGap);
        m_scene->addItem(bandItem);
        for (int o = 0; o < band.objects.size(); ++o) {
            auto *item = new ObjectItem(this, b, o, band.objects[o], bandItem);
            // Restores the outline on the new item; the scene's own selection was lost with the
            // old items.
            item->setSelected(b == m_band && o == m_object);
        }
        // Two bands of 10 and 8 mm start at 6 and 22, and y ends at 30. A band of height 0 adds
        // only the gap, though its rectangle is drawn 1 mm high to stay clickable.
        y += BandGap + height;
    }
    m_scene->setSceneRect(QRectF(-2, 0, width + 4, y + BandGap));
}

// Sets the indexes and refills the panel; -1, -1 stands for the page. It doesn't rebuild the
// scene, which matters because items call it while handling a mouse press.
void ReportDesigner::select(int band, int object)
{
    m_band = band;
    m_object = object;
    if (object < 0)
        m_scene->clearSelection();
    showProperties();
}

// Gives null when no object is selected or an index is out of range. The pointer goes into the
// band's list, so it must not be used after an object or band has been added or removed.
ReportObject *ReportDesigner::currentObject()
{
    if (m_band < 0 || m_band >= m_template.bands.size())
        return nullptr;
    QList<ReportObject> &objects = m_template.bands[m_band].objects;
    return m_object >= 0 && m_object < objects.size() ? &objects[m_object] : nullptr;
}

// Copies the template into the widgets, the opposite way to the apply methods. Band and object
// fields are filled only when there is a selection to fill them from; otherwise they keep old
// values on a page that isn't shown.
void ReportDesigner::showProperties()
{
    // Without this flag the first changed spin box would call an apply method, which would write
    // the widgets not yet filled, still holding the previous selection's values, into the
    // template.
    m_showing = true;
    const PageSetup &page = m_template.page;
    PropTitle->setText(m_template.title);
    PropPaperWidth->setValue(page.paper.width());
    PropPaperHeight->setValue(page.paper.height());
    PropLandscape->setChecked(page.landscape);
    PropMarginLeft->setValue(page.margins.left());
    PropMarginTop->setValue(page.margins.top());
    PropMarginRight->setValue(page.margins.right());
    PropMarginBottom->setValue(page.margins.bottom());
    PropLabelColumns->setValue(page.labels.columns);
    PropLabelRows->setValue(page.labels.rows);
    if (m_band >= 0 && m_band < m_template.bands.size()) {
        const Band &band = m_template.bands[m_band];
        PropBandHeight->setValue(band.height);
        PropBandDataset->setText(band.dataset);
        PropBandGroup->setText(band.group);
        PropBandStretch->setChecked(band.stretch);
    }
    if (const ReportObject *o = currentObject()) {
        PropText->setText(o->text);
        PropX->setValue(o->rect.x());
        PropY->setValue(o->rect.y());
        PropWidth->setValue(o->rect.width());
        PropHeight->setValue(o->rect.height());
        PropFontFamily->setText(o->font.family);
        PropFontSize->setValue(o->font.pointSize);
        PropBold->setChecked(o->font.bold);
        setCombo(PropAlign, o->align);
        setCombo(PropVAlign, o->valign);
        PropWordWrap->setChecked(o->wordWrap);
        PropFormat->setText(o->format);
        Borders b = o->borders;
        // Joined without separators: left and bottom borders show as "lb".
        PropBorders->setText(QStringList({b.left ? "l" : "", b.top ? "t" : "", b.right ? "r" : "", b.bottom ? "b" : ""})
                                 .join(QString()));
        PropLineWidth->setValue(o->lineWidth);
        setCombo(PropSymbology, o->symbology);
        PropShowText->setChecked(o->showText);
    }
    m_panels->setCurrentIndex(currentObject() ? 2 : m_band >= 0 ? 1 : 0);
    m_showing = false;
}

// Writes all fields at once, whichever widget changed, and so relies on showProperties having
// filled them for this object. It doesn't call showProperties itself, which would reset the text
// and move the cursor while the user types.
void ReportDesigner::applyObjectProperties()
{
    ReportObject *o = currentObject();
    if (m_showing || !o)
        return;
    o->text = PropText->text();
    o->rect = QRectF(PropX->value(), PropY->value(), PropWidth->value(), PropHeight->value());
    o->font.family = PropFontFamily->text();
    o->font.pointSize = PropFontSize->value();
    o->font.bold = PropBold->isChecked();
    o->align = HAlign(PropAlign->currentIndex());
    o->valign = VAlign(PropVAlign->currentIndex());
    o->wordWrap = PropWordWrap->isChecked();
    o->format = PropFormat->text().trimmed();
    const QString sides = PropBorders->text();
    // Only the presence of each lower-case letter counts, so "lb", "b l" and "l,b" all mean left
    // and bottom; an empty text means no borders.
    o->borders = {sides.contains('l'), sides.contains('t'), sides.contains('r'), sides.contains('b')};
    o->lineWidth = PropLineWidth->value();
    o->symbology = Symbology(PropSymbology->currentIndex());
    o->showText = PropShowText->isChecked();
    markModified();
    rebuildScene();
}

// The same pattern for the selected band. It also works on the band while one of its objects is
// selected, as m_band is set in both cases.
void ReportDesigner::applyBandProperties()
{
    if (m_showing || m_band < 0 || m_band >= m_template.bands.size())
        return;
    Band &band = m_template.bands[m_band];
    band.height = PropBandHeight->value();
    band.dataset = PropBandDataset->text().trimmed();
    band.group = PropBandGroup->text().trimmed();
    band.stretch = PropBandStretch->isChecked();
    markModified();
    rebuildScene();
}

void ReportDesigner::applyPageProperties()
{
    if (m_showing)
        return;
    PageSetup &page = m_template.page;
    m_template.title = PropTitle->text();
    page.paper = QSizeF(PropPaperWidth->value(), PropPaperHeight->value());
    page.landscape = PropLandscape->isChecked();
    page.margins = QMarginsF(PropMarginLeft->value(), PropMarginTop->value(), PropMarginRight->value(),
                             PropMarginBottom->value());
    page.labels.columns = PropLabelColumns->value();
    page.labels.rows = PropLabelRows->value();
    markModified();
    // Margins, paper and label counts can change the width of the bands, so the whole scene is
    // laid out again.
    rebuildScene();
}

// Takes the result of a drag. The scene isn't rebuilt: the item already shows the new geometry,
// and it is still inside its release handler, so clearing the scene would delete it while its code
// runs.
void ReportDesigner::objectGeometryChanged(int band, int object, const QRectF &rect)
{
    if (band < 0 || band >= m_template.bands.size() || object < 0 || object >= m_template.bands[band].objects.size())
        return;
    ReportObject &o = m_template.bands[band].objects[object];
    // A plain click also ends in a release; with an unchanged rectangle it must not mark the
    // template as modified.
    if (o.rect == rect)
        return;
    o.rect = rect;
    markModified();
    showProperties();
}

// Puts the new object at the top-left corner of the selected band, at the end of its list, and
// selects it. A template without bands has no place for it, so nothing happens.
void ReportDesigner::addObject(ObjectKind kind)
{
    if (m_template.bands.isEmpty())
        return;
    if (m_band < 0 || m_band >= m_template.bands.size()) {
        // With no band selected the master band is used, or the first band if there is none. The
        // index is the distance of the found pointer from the start of the list.
        const Band *master = m_template.band(BandKind::MasterData);
        m_band = master ? int(master - m_template.bands.constData()) : 0;
    }
    ReportObject o;
    o.kind = kind;
    const bool thin = kind == ObjectKind::Line;
    o.rect = QRectF(0, 0, kind == ObjectKind::Barcode ? 40 : 30, thin ? 0 : kind == ObjectKind::Barcode ? 15 : 5);
    o.text = kind == ObjectKind::Text ? QStringLiteral("文本") : kind == ObjectKind::Barcode ? QStringLiteral("6901234567892") : QString();
    m_template.bands[m_band].objects.append(o);
    m_object = int(m_template.bands[m_band].objects.size()) - 1;
    markModified();
    rebuildScene();
    showProperties();
}

void ReportDesigner::addBand()
{
    Band band;
    band.kind = BandKind(BandKindBox->currentData().toInt());
    band.height = 10;
    // Bands are kept in printing order, so a new band goes after the last one of its kind or earlier.
    qsizetype at = 0;
    // Compares the numbers of the enum, so these must rise in printing order. With bands numbered
    // 0, 3, 3 and 5, a new 3 goes to index 3, behind its equals, and a new 1 to index 1.
    while (at < m_template.bands.size() && int(m_template.bands[at].kind) <= int(band.kind))
        ++at;
    m_template.bands.insert(at, band);
    m_band = int(at);
    m_object = -1;
    markModified();
    rebuildScene();
    showProperties();
}

// Removes the selected object or, when only a band is selected, the band with all its objects.
void ReportDesigner::deleteSelection()
{
    if (m_band < 0 || m_band >= m_template.bands.size())
        return;
    if (currentObject())
        m_template.bands[m_band].objects.removeAt(m_object);
    else
        m_template.bands.removeAt(m_band);
    // After an object is removed its band stays selected, so deleting again removes the band.
    // After a band is removed the same index means the band that followed it.
    m_object = -1;
    // Removing the last of three bands leaves index 2 with a size of 2, so the selection falls
    // back to the page.
    if (m_band >= m_template.bands.size())
        m_band = -1;
    markModified();
    rebuildScene();
    showProperties();
}

void ReportDesigner::markModified()
{
    m_modified = true;
}

// The modified flag is cleared only after a successful write; after a failure the changes still
// count as unsaved, and reject keeps the window open.
bool ReportDesigner::save()
{
    if (const Outcome saved = saveTemplate(m_path, m_template); !saved) {
        ui::ShowError(this, QStringLiteral("保存失败！"), saved.message());
        return false;
    }
    m_modified = false;
    return true;
}

// Reached from the close action, and through QDialog also from Escape and the window's close
// button, so the question is asked on each of these ways out. Answering no closes the window and
// drops the changes.
void ReportDesigner::reject()
{
    if (m_modified) {
        if (!ui::AskYesNo(this, QStringLiteral("格式已修改，是否保存？"), ui::DefaultCaption, true)) {
            QDialog::reject();
            return;
        }
        if (!save())
            return;
    }
    QDialog::reject();
}

void DesignReportFile(const QString &path, QWidget *parent)
{
    ReportDesigner designer(path, parent);
    // Checked before exec, so the default template of a failed load is never shown and can't be
    // saved over the file that couldn't be read.
    if (!designer.isLoaded()) {
        ui::ShowError(parent, QStringLiteral("格式文件无法打开！"), designer.loadError());
        return;
    }
    designer.exec();
}

} // namespace report
