// Puts the shared editor and hint styles on the module's widgets, the way
// the toolkit's default style controllers act on every editor and hint
// without being referenced.
//
// Every editor of a module window gets an edit style of its own, published
// as its "Style" property (what the data picker changes while its search
// window is open). A stand-alone editor shows the default style of its state
// (normal, hot, focused, disabled) with what its own style assigns on top; an
// in-place editor of a grid shows only what its own style assigns, since the
// grid styles its cells. Hints of module widgets take the hint style's font
// and colour. Widgets of the host are left alone.
#pragma once

#include "EditorStyles.h"

#include <QObject>
#include <QString>

class QWidget;

namespace cv::ui {

class CoreAppearance;
class TCVEditStyle;

class EditorStyler : public QObject {
    Q_OBJECT
public:
    // Watches the application's widgets for as long as it lives.
    explicit EditorStyler(const CoreAppearance& appearance, QObject* parent = nullptr);
    ~EditorStyler() override;

    // Applies the current styles to every styled editor again.
    void Refresh();

    // The style sheet of an editor of that Qt class ("QLineEdit", …) in the
    // given style; empty when the style asks for nothing beyond the native look.
    static QString StyleSheet(const QString& editorClass, const EditStyle& style);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Attach(QWidget* editor);
    void Restyle(QWidget* editor) const;
    EditStyle EffectiveStyle(QWidget* editor, const TCVEditStyle* own) const;
    bool ShowHint(QWidget* widget, const QPoint& globalPos) const;

    const CoreAppearance& m_appearance;
};

} // namespace cv::ui
