/*
 * Each setter stores its value and emits changed(), even when the value is the same.
 * RestoreDefaults clears the three optional values and keeps the look-and-feel kind. Of reads an
 * object's "Style" property and casts it, giving null when the property is missing or holds
 * another type.
 */
#include "TCVEditStyle.h"

#include <QVariant>

namespace cv::ui {

void TCVEditStyle::SetBorderStyle(EditBorderStyle style)
{
    m_borderStyle = style;
    emit changed();
}

void TCVEditStyle::SetBorderColor(const QColor& color)
{
    m_borderColor = color;
    emit changed();
}

void TCVEditStyle::SetButtonStyle(EditButtonStyle style)
{
    m_buttonStyle = style;
    emit changed();
}

void TCVEditStyle::SetLookAndFeelKind(ui::LookAndFeelKind kind)
{
    m_kind = kind;
    emit changed();
}

void TCVEditStyle::RestoreDefaults()
{
    m_borderStyle.reset();
    m_borderColor.reset();
    m_buttonStyle.reset();
    emit changed();
}

TCVEditStyle* TCVEditStyle::Of(const QObject* object)
{
    if (!object)
        return nullptr;
    return qobject_cast<TCVEditStyle*>(object->property("Style").value<QObject*>());
}

} // namespace cv::ui
