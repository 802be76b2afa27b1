/*
 * Drives the report designer the way a user does, with mouse, keyboard, actions and property
 * controls, and checks the result. Fixture writes the sample template to a temporary file and
 * opens a designer on it; the tests act on the controls by object name and then read the file
 * again to see what was stored. Scripted answers stand in for the message boxes, so they must be
 * set before the action that asks.
 */
#include "platform/report/ReportDesigner.h"
#include "platform/ui/ScriptedUi.h"
#include "testing/Taken.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGraphicsView>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

using namespace report;

namespace {

// A title band 10 mm high above a master band 8 mm high with one text at (10, 1).
ReportTemplate sample()
{
    ReportTemplate t;
    t.title = "采购入库单";
    Band title;
    title.kind = BandKind::ReportTitle;
    title.height = 10;
    Band master;
    master.kind = BandKind::MasterData;
    master.height = 8;
    // The designer keeps the dataset as a mere name here; no data is attached.
    master.dataset = "SQL_MX";
    ReportObject name;
    name.rect = QRectF(10, 1, 40, 5);
    name.text = "[SQL_MX.\"SPMC\"]";
    master.objects << name;
    t.bands = {title, master};
    return t;
}

// Canvas positions: each band lies 6 mm below the end of the previous one.
constexpr double Gap = 6;
// The title starts at 6 and is 10 high, so the master band starts at 6 + 10 + 6 = 22 mm.
const QPointF MasterTop(0, Gap + 10 + Gap);

// Text as an input method commits it, the way Chinese is typed.
void type(QLineEdit *edit, const QString &text)
{
    // A committed string replaces the selection, or goes in at the cursor when nothing is
    // selected. The tests rely on both.
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(edit, &event);
}

struct Fixture {
    // The file must exist before the designer opens it, and the window must be exposed before
    // canvas positions are turned into pixels for the mouse.
    Fixture()
    {
        path = dir.filePath("采购入库单.frf");
        QVERIFY(done(saveTemplate(path, sample()), nullptr));
        designer = std::make_unique<ReportDesigner>(path);
        designer->show();
        QVERIFY(QTest::qWaitForWindowExposed(designer.get()));
        view = designer->findChild<QGraphicsView *>("DesignView");
    }

    // Looks a control up by object name and type; a wrong name or type gives null.
    template <typename T> T *control(const char *name) const { return designer->findChild<T *>(name); }
    void trigger(const char *action) const { control<QAction>(action)->trigger(); }
    QPoint at(const QPointF &mm) const { return view->mapFromScene(mm); }
    // Moves through the midpoint before reaching the end, so the view sees a real movement while
    // the button is down. Positions are in scene millimetres.
    void drag(const QPointF &from, const QPointF &to) const
    {
        QWidget *viewport = view->viewport();
        QTest::mousePress(viewport, Qt::LeftButton, {}, at(from));
        QTest::mouseMove(viewport, at((from + to) / 2));
        QTest::mouseMove(viewport, at(to));
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, at(to));
    }
    // Reads the file afresh, so a check on the result covers what was written and not just what
    // the designer holds in memory.
    ReportTemplate saved() const
    {
        ReportTemplate t;
        QString error;
        if (!taken(loadTemplate(path), t, &error))
            qWarning() << error;
        return t;
    }

    // Members are destroyed in reverse order: the designer goes first, while the scripted answers
    // and the directory still exist. The view belongs to the designer.
    QTemporaryDir dir;
    QString path;
    ui::ScriptedUi ui;
    std::unique_ptr<ReportDesigner> designer;
    QGraphicsView *view = nullptr;
};

} // namespace

class TestReportDesigner : public QObject {
    Q_OBJECT
private slots:
    void moveResizeEditAndSave()
    {
        Fixture f;
        QVERIFY(f.designer->isLoaded());
        // Drag the text 20 mm right and 1 mm down, then pull its corner out by 10 x 2 mm.
        f.drag(MasterTop + QPointF(20, 3), MasterTop + QPointF(40, 4));
        // Pressing on the text also selects it, which is what fills the property panel. The move
        // of (20, 1) takes the text from (10, 1) to (30, 2).
        QCOMPARE(f.designer->selectedBand(), 1);
        QCOMPARE(f.designer->selectedObject(), 0);
        QCOMPARE(f.control<QDoubleSpinBox>("PropX")->value(), 30.0);
        // The text now ends at (70, 7). Half a millimetre inside that corner grips the resize
        // handle, and pulling by (10, 2) turns 40 x 5 into 50 x 7.
        f.drag(MasterTop + QPointF(30 + 40 - 0.5, 2 + 5 - 0.5), MasterTop + QPointF(30 + 50 - 0.5, 2 + 7 - 0.5));
        // Make it bold, right-aligned and framed through the property panel.
        f.control<QCheckBox>("PropBold")->click();
        f.control<QComboBox>("PropAlign")->setCurrentIndex(2);
        // One letter for each side; all four together equal Borders::all().
        QTest::keyClicks(f.control<QLineEdit>("PropBorders"), "ltrb");
        f.trigger("actSave");
        QVERIFY(!f.designer->isModified());

        const ReportObject o = f.saved().bands[1].objects[0];
        QCOMPARE(o.rect, QRectF(30, 2, 50, 7));
        QVERIFY(o.font.bold);
        QCOMPARE(o.align, HAlign::Right);
        QCOMPARE(o.borders, Borders::all());
        QCOMPARE(o.text, QString("[SQL_MX.\"SPMC\"]"));
    }

    void addObjectsAndBands()
    {
        Fixture f;
        // Clicking on the empty part of the title band selects it; new objects go there.
        QTest::mouseClick(f.view->viewport(), Qt::LeftButton, {}, f.at(QPointF(150, Gap + 5)));
        QCOMPARE(f.designer->selectedBand(), 0);
        QCOMPARE(f.designer->selectedObject(), -1);
        // A new object goes into the selected band and becomes the selection itself, so the
        // property controls that follow act on it.
        f.trigger("actText");
        auto *text = f.control<QLineEdit>("PropText");
        // With everything selected, the typed text replaces the initial one.
        text->selectAll();
        type(text, "第[PAGE#]页");
        f.control<QDoubleSpinBox>("PropX")->setValue(120);
        f.control<QDoubleSpinBox>("PropFontSize")->setValue(14);
        f.trigger("actBarcode");
        // Entries of the box stand in the order of the enum, so its value serves as the index.
        f.control<QComboBox>("PropSymbology")->setCurrentIndex(int(Symbology::Code128));
        // A summary band with a grand total, and the master band made to stretch.
        auto *kinds = f.control<QComboBox>("BandKindBox");
        // The added band is selected too: height and text set next belong to the summary.
        kinds->setCurrentIndex(kinds->findText("报表合计"));
        f.trigger("actAddBand");
        f.control<QDoubleSpinBox>("PropBandHeight")->setValue(12);
        f.trigger("actText");
        // Without a selection the typed text is appended to the initial 文本, giving 文本合计.
        f.control<QLineEdit>("PropText")->end(false);
        type(f.control<QLineEdit>("PropText"), "合计");
        f.designer->select(1, -1);
        f.control<QCheckBox>("PropBandStretch")->click();
        // The page becomes A4 landscape.
        f.trigger("actPage");
        f.control<QCheckBox>("PropLandscape")->click();
        f.trigger("actSave");

        const ReportTemplate t = f.saved();
        QCOMPARE(t.bands.size(), 3);
        QCOMPARE(t.bands[0].objects.size(), 2);
        QCOMPARE(t.bands[0].objects[0].text, QString("第[PAGE#]页"));
        QCOMPARE(t.bands[0].objects[0].rect.x(), 120.0);
        QCOMPARE(t.bands[0].objects[0].font.pointSize, 14.0);
        QCOMPARE(t.bands[0].objects[1].kind, ObjectKind::Barcode);
        QCOMPARE(t.bands[0].objects[1].symbology, Symbology::Code128);
        QVERIFY(t.bands[1].stretch);
        QCOMPARE(t.bands[2].kind, BandKind::Summary);
        QCOMPARE(t.bands[2].height, 12.0);
        QCOMPARE(t.bands[2].objects[0].text, QString("文本合计"));
        QVERIFY(t.page.landscape);
    }

    void deleteAndCloseAsks()
    {
        Fixture f;
        f.designer->select(1, 0);
        f.trigger("actDelete");
        QVERIFY(f.designer->reportTemplate().bands[1].objects.isEmpty());
        // Queued before closing, since the question is asked and answered within the trigger.
        f.ui.answer(ui::Answer::Yes); // save the change on leaving
        f.trigger("actClose");
        QCOMPARE(f.ui.lastText(), QString("格式已修改，是否保存？"));
        QVERIFY(f.saved().bands[1].objects.isEmpty());
        QVERIFY(!f.designer->isVisible());
    }

    void unreadableFileIsReported()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("old.frf");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("FRF binary");
        file.close();
        ui::ScriptedUi ui;
        // The scripted interface above is already in place, so the error message is recorded
        // instead of waiting for a user.
        DesignReportFile(path);
        QVERIFY(ui.lastText().startsWith("格式文件无法打开！原因：" + path));
    }
};

QTEST_MAIN(TestReportDesigner)
#include "tst_reportdesigner.moc"
