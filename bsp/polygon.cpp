// Polygon storage, side tests against planes, splitting and the area sort.
#include "bsp/polygon.h"

#include <cmath>
#include <utility>

Polygon::Polygon()
    : vertices(new Vec3[INITIAL_POLYGON_CAPACITY]), capacity(INITIAL_POLYGON_CAPACITY), count(0), triangle(nullptr)
{
}

Polygon::~Polygon() { delete[] vertices; }

Polygon& Polygon::operator=(const Polygon& source)
{
    if (this == &source)
        return *this;
    // The old vertices are about to be overwritten, so a larger array is allocated without copying
    // them; an array that is already big enough is kept, which is why capacity never shrinks here.
    if (capacity < source.capacity) {
        delete[] vertices;
        vertices = new Vec3[source.capacity];
        capacity = source.capacity;
    }
    count = source.count;
    for (uint32_t i = 0; i < count; ++i)
        vertices[i] = source.vertices[i];
    triangle = source.triangle;
    return *this;
}

PolygonList::PolygonList(uint32_t polygonCount)
    : items(polygonCount > 0 ? new Polygon[polygonCount] : nullptr), count(polygonCount)
{
}

PolygonList::~PolygonList() { delete[] items; }

void PolygonList::release()
{
    // Nulling items afterwards makes the destructor's later delete[] a no-op, so an early release
    // cannot free the array twice.
    delete[] items;
    items = nullptr;
    count = 0;
}

Vec3& append(Polygon& polygon)
{
    // Growth may move the array, so a reference returned earlier is dead once a later append grows
    // it. Capacity starts at 16, so doubling goes 32, 64 and so on.
    if (polygon.count >= polygon.capacity) {
        Vec3* grown = new Vec3[2 * polygon.capacity];
        for (uint32_t i = 0; i < polygon.capacity; ++i)
            grown[i] = polygon.vertices[i];
        delete[] polygon.vertices;
        polygon.vertices = grown;
        polygon.capacity *= 2;
    }
    return polygon.vertices[polygon.count++];
}

void swap(Polygon& a, Polygon& b)
{
    std::swap(a.vertices, b.vertices);
    std::swap(a.capacity, b.capacity);
    std::swap(a.count, b.count);
    std::swap(a.triangle, b.triangle);
}

PlaneSide classify(const Polygon& polygon, const Plane& plane)
{
    // Starts from the empty set, so vertices on the plane add nothing: one behind and one in front
    // give 1 | 2 = 3, Spanning.
    PlaneSide side = PlaneSide::Coplanar;
    for (uint32_t i = 0; i < polygon.count; ++i)
        side = side | pointSide(plane, polygon.vertices[i]);
    return side;
}

float doubleArea(const Polygon& polygon)
{
    if (polygon.count <= 2)
        return 0.0f;
    const Vec3* v = polygon.vertices;
    float sum = 0.0f;
    // Each cross product's length is twice one fan triangle's area; a unit square gives triangles
    // (0,1,2) and (0,2,3), so 1 + 1 = 2.
    for (uint32_t k = 1; k + 1 < polygon.count; ++k) {
        const Vec3 c = cross(v[k] - v[0], v[k + 1] - v[0]);
        sum += std::sqrt(dot(c, c));
    }
    return sum;
}

Vec3 intersectSegment(const Plane& plane, Vec3 p, Vec3 q)
{
    const Vec3 d = q - p;
    const float den = dot(plane.normal, d);
    if (std::fabs(den) < PLANE_EPSILON)
        return p;
    // Signed distances 3 at p and -1 at q give den = -4 and t = -3 / -4 = 0.75, three quarters of
    // the way to q.
    const float t = (plane.distance - dot(plane.normal, p)) / den;
    return p + d * t;
}

void split(const Plane& plane, const Polygon& polygon, Polygon& back, Polygon& front)
{
    back.triangle = polygon.triangle;
    front.triangle = polygon.triangle;
    const uint32_t n = polygon.count;
    // Without this return, n - 1 would wrap around for an empty polygon; the outputs then stay
    // empty but already carry the triangle.
    if (n == 0)
        return;
    // Edges start with the closing one, (last, first), so each output begins
    // with the last vertex when that vertex belongs to it.
    Vec3 p = polygon.vertices[n - 1];
    PlaneSide pSide = pointSide(plane, p);
    // Each step emits the edge's start vertex, then any crossing point, which keeps the winding.
    // For A behind and B, C in front, the edges CA, AB, BC give front C, X, Y, B and back X, A, Y,
    // where X and Y are the crossings on CA and AB. A start vertex on the plane goes to both
    // outputs.
    for (uint32_t i = 0; i < n; ++i) {
        const Vec3 q = polygon.vertices[i];
        const PlaneSide qSide = pointSide(plane, q);
        if (pSide != PlaneSide::Back) {
            append(front) = p;
            if (qSide == PlaneSide::Back)
                append(front) = intersectSegment(plane, p, q);
        } else if (qSide != PlaneSide::Back) {
            append(front) = intersectSegment(plane, p, q);
        }
        if (pSide != PlaneSide::Front) {
            append(back) = p;
            if (qSide == PlaneSide::Front)
                append(back) = intersectSegment(plane, p, q);
        } else if (qSide != PlaneSide::Front) {
            append(back) = intersectSegment(plane, p, q);
        }
        p = q;
        pSide = qSide;
    }
}

namespace {

// The gap sequence halves and keeps the gap odd: 100 gives 51, 25, 13, 7, 3, 1.
// Key(i) gives polygon i's area; onSwap(i, j) runs after polygons i and j are exchanged.
template <typename Key, typename OnSwap>
void gapExchangeSort(PolygonList& list, Key key, OnSwap onSwap)
{
    uint32_t gap = list.count;
    do {
        gap = (gap / 2) | 1u;
        bool exchanged;
        do {
            exchanged = false;
            for (uint32_t i = 0; i + gap < list.count; ++i) {
                // The comparison must stay strict: with >= two equal areas would be exchanged on
                // every pass and the loop would never end. A not-a-number compares false and so
                // causes no exchange either.
                if (key(i + gap) > key(i)) {
                    swap(list.items[i], list.items[i + gap]);
                    onSwap(i, i + gap);
                    exchanged = true;
                }
            }
        } while (exchanged);
    } while (gap > 1);
}

}  // namespace

void sortByArea(PolygonList& list)
{
    gapExchangeSort(
        list, [&](uint32_t i) { return doubleArea(list.items[i]); }, [](uint32_t, uint32_t) {});
}

void sortByArea(PolygonList& list, float* areas)
{
    // Keys are read from areas instead of being recomputed, so each exchange must swap both
    // entries too, or later comparisons would use another polygon's area.
    gapExchangeSort(
        list, [&](uint32_t i) { return areas[i]; }, [&](uint32_t i, uint32_t j) { std::swap(areas[i], areas[j]); });
}
