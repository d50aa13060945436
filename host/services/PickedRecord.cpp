/*
 * Looks a field of a picked record up by name and hands it out as a new field object.
 */
#include "PickedRecord.h"

#include "PickedField.h"

#include "platform/abi/Boundary.h"
#include "platform/abi/WideString.h"

namespace cv::host {

using namespace corvelian;

CvStatus CV_CALL PickedRecord::FindField(const char16_t* name, ICVField** field)
{
    return call([&] {
        requireOut(field);
        const QString wanted = fromWideZ(name);
        // The loop stops at the shorter of the two lists, so a name without a value is never
        // matched. The first name equal to the wanted one, ignoring case, wins.
        for (qsizetype i = 0; i < m_names.size() && std::size_t(i) < m_values.size(); ++i) {
            if (m_names.at(i).compare(wanted, Qt::CaseInsensitive) == 0) {
                *field = new PickedField(m_names.at(i), m_values[std::size_t(i)], faults());
                (*field)->AddRef();
                return;
            }
        }
    });
}

} // namespace cv::host
