/*
 * Steps through a separated string by moving m_position from bound to bound, with -1 and the
 * length acting as separators at the two ends. First and Last set the starting bound and the
 * direction; Next and Previous copy the text between the old bound and the new one into m_token.
 * Turning round takes an extra step, because m_position then lies on the far side of the current
 * field.
 */
#include "core/text/StringTokenizer.h"

namespace Tovik::Core {

CStringTokenizer::CStringTokenizer(const CCharString& source, char separator)
    : m_source(source)
    , m_separator(separator) {}

void CStringTokenizer::SetEnd() {
    m_direction = 0;
    m_token.Clear();
    m_end = true;
    m_position = m_source.GetLength() + 1;
}

void CStringTokenizer::First() {
    if (m_source.GetLength() == 0) {
        SetEnd();
        return;
    }
    m_direction = 1;
    m_position = 0;
    m_end = false;
    m_token.Clear();
    if (m_source[0] == m_separator)
        return; // the first field is empty
    m_position = -1;
    Next();
}

void CStringTokenizer::Last() {
    if (m_source.GetLength() == 0) {
        SetEnd();
        return;
    }
    m_direction = -1;
    m_position = m_source.GetLength();
    m_end = false;
    m_token.Clear();
    Previous();
}

void CStringTokenizer::Next() {
    if (m_end)
        return;
    if (m_direction == -1) {
        // Step onto the current field again, so that the step below yields the one after it.
        m_direction = 1;
        Next();
    }
    const int n = m_source.GetLength();
    const int s = m_position;
    if (s >= n) {
        SetEnd();
        return;
    }
    int p = m_source.Find(m_separator, s + 1);
    if (p < 0 || p > n)
        p = n;
    m_position = p;
    // Bounds 1 and 3 enclose one character, bounds 1 and 2 an empty field.
    if (p - s >= 2)
        m_token.AssignSubString(m_source, s + 1, p - 1);
    else
        m_token.Clear();
}

void CStringTokenizer::Previous() {
    if (m_end)
        return;
    if (m_direction == 1) {
        m_direction = -1;
        Previous();
    }
    const int s = m_position;
    if (s < 0) {
        SetEnd();
        return;
    }
    // A leading separator (s is 0) still has an empty field before it, bounded by -1.
    const int p = s > 0 ? m_source.ReverseFind(m_separator, s - 1) : -1;
    m_position = p;
    if (s - p >= 2)
        m_token.AssignSubString(m_source, p + 1, s - 1);
    else
        m_token.Clear();
}

} // namespace Tovik::Core
