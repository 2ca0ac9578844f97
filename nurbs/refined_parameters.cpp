#include "nurbs/refined_parameters.h"

int subdivideParameters(ZQ::List<double> &list, int count) {
    const int size = list.count;
    if (size < 2 || count < 1) return 0;
    const int inserted = count * (size - 1);
    ZQ::List<double> refined;
    refined.reserve(size + inserted, false);
    refined.append(list[0]);
    for (int j = 1; j < size; ++j) {
        for (int k = 1; k <= count + 1; ++k) {
            const double x = static_cast<double>(k) / (count + 1);
            refined.append(k == count + 1 ? list[j] : x * list[j] + (1.0 - x) * list[j - 1]);
        }
    }
    list.clear();
    list.reserve(refined.count, false);
    for (int i = 0; i < refined.count; ++i) list.append(refined[i]);
    return inserted;
}
