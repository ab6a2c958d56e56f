/*
 * Runs an opener under a once flag and keeps its answer as text, where empty means success; both
 * overloads share this path.
 */
#include "system/OpenedOnce.h"

#include <algorithm>

namespace Tovik::Platform {

template <typename Opener>
bool COpenedOnce::OpenWith(const Opener& open, std::string* problem) {
    std::call_once(m_once, [this, &open] {
        const std::string outcome = open();
        // Leaves room for the terminator: a 600-character answer is cut to 511.
        const std::size_t length = std::min(outcome.size(), sizeof m_problem - 1);
        outcome.copy(m_problem, length);
        m_problem[length] = '\0';
    });
    const bool opened = m_problem[0] == '\0';
    if (!opened && problem)
        *problem = m_problem;
    return opened;
}

bool COpenedOnce::Open(std::string (*open)(), std::string* problem) {
    return OpenWith(open, problem);
}

bool COpenedOnce::Open(std::string (*open)(void* context), void* context, std::string* problem) {
    return OpenWith([open, context] { return open(context); }, problem);
}

} // namespace Tovik::Platform
