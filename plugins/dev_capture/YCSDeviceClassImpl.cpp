/*
 * Describes a kind of device and the ways it can be mounted, as objects that keep their own copies
 * of nearly all they are given. Shapes, transforms and mounting styles are cloned on the way in
 * and again on the way out, so a caller's later changes do not reach the stored ones. A mounting
 * style works out missing size limits from its surface shapes and can be cloned and ordered
 * against other objects. A device class shares its pens and pictures with callers instead, and its
 * last outside release also takes it out of the device manager's list.
 */
#include "YCSDeviceClassImpl.h"

#include <algorithm>
#include <cmath>

#include "YCSDeviceManagerImpl.h"
#include "YDKLog.h"
#include "YDKObject.h"

namespace ycsclass
{
constexpr float kTolerance = 0.0001f;

bool IsMissing(const YOSSIZE& size)
{
    // Both sides must be near zero: a size of 0 by 5 counts as given and is kept.
    return std::fabs(size.width) < kTolerance && std::fabs(size.height) < kTolerance;
}

// Objects may be null: none orders before any, two nones are equal.
int32_t CompareObjects(YOSObject* a, YOSObject* b)
{
    if (a == nullptr || b == nullptr)
        return a == b ? 0 : (a == nullptr ? -1 : 1);
    return YDKSign(a->Compare(b));
}

YOSBOOL NewArray(YOSArray** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    return !g_oObjectFactory.IsNull() && g_oObjectFactory->CreateArray(out) && *out != nullptr;
}

// Calls f with every element of the array that answers T (no reference).
template <class T, class F> void ForEachOf(YOSArray* array, F f)
{
    const uint32_t count = array != nullptr ? array->GetCount() : 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        YOSInterface* element = nullptr;
        // The pointer lives for one round, so the reference taken by the query is dropped after f
        // returns. An f that wants to keep the element must copy it or take a reference. Elements
        // that do not answer T are skipped, and a null array gives no rounds.
        YDKPtr<T> item;
        if (array->GetAt(i, &element) && element != nullptr &&
            element->QueryInterface(YOSIdOf<T>(), item.Receive()))
            f(item.Get());
    }
}
} // namespace ycsclass

// ---- YCSMountingStyleImpl

YCSMountingStyleImpl::YCSMountingStyleImpl(const wchar_t* name, uint32_t alignment, YOSTransform* transform,
                                           YOSArray* surfaceShapes, int32_t defaultShape, YOSSIZE minimum,
                                           YOSSIZE maximum)
    : m_oTransform(YCSCopyOf<YOSTransform>(transform)), m_name(name), m_nAlignment(alignment), m_maximum(maximum),
      m_minimum(minimum)
{
    _CopyShapes(surfaceShapes);
    if (!m_surfaceShapes.empty())
    {
        // A negative index means the first shape, and one past the end leaves the style without a
        // chosen shape. With three shapes, -1 picks shape 0, 2 picks the last and 3 picks none.
        const size_t index = defaultShape < 0 ? 0 : static_cast<size_t>(defaultShape);
        if (index < m_surfaceShapes.size())
            m_oShape = YCSCopyOf<YOSShape>(m_surfaceShapes[index]);
    }
    _DeriveSizes();
}

int32_t YCSMountingStyleImpl::Release()
{
    const int32_t count = --m_nRefCount;
    if (count == 0)
        delete this;
    return count;
}

YOSBOOL YCSMountingStyleImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YCSMountingStyle, YOSObject>(this, id, out);
}

void YCSMountingStyleImpl::_CopyShapes(YOSArray* shapes)
{
    m_surfaceShapes.clear();
    ycsclass::ForEachOf<YOSShape>(shapes, [this](YOSShape* shape) {
        YDKPtr<YOSShape> copy = YCSCopyOf<YOSShape>(shape);
        if (!copy.IsNull())
            m_surfaceShapes.push_back(copy);
    });
}

void YCSMountingStyleImpl::_DeriveSizes()
{
    if (m_surfaceShapes.empty())
        return;
    // Both answers are taken before the loop because its first round writes the sizes; tested
    // inside, a limit would look given from the second shape on. Width and height are worked out
    // apart: shapes of 4 by 3 and 2 by 5 give a minimum of 2 by 3 and a maximum of 4 by 5, which
    // neither shape has.
    const bool minimum = ycsclass::IsMissing(m_minimum);
    const bool maximum = ycsclass::IsMissing(m_maximum);
    for (size_t i = 0; i < m_surfaceShapes.size(); ++i)
    {
        const YOSRECT bounds = m_surfaceShapes[i]->GetBounds();
        const YOSSIZE size = {bounds.right - bounds.left, bounds.bottom - bounds.top};
        if (minimum)
        {
            m_minimum.width = i == 0 ? size.width : std::min(m_minimum.width, size.width);
            m_minimum.height = i == 0 ? size.height : std::min(m_minimum.height, size.height);
        }
        if (maximum)
        {
            m_maximum.width = i == 0 ? size.width : std::max(m_maximum.width, size.width);
            m_maximum.height = i == 0 ? size.height : std::max(m_maximum.height, size.height);
        }
    }
}

YOSBOOL YCSMountingStyleImpl::Clone(YOSObject** out)
{
    if (out == nullptr)
        return 0;
    // The chosen shape is a copy of its own, never the same object as one in the list, so its
    // index is found by value and the first equal shape wins. The sizes handed to the new style
    // are already derived, so its constructor leaves them alone unless they are still missing.
    int32_t position = -1;
    for (size_t i = 0; i < m_surfaceShapes.size() && !m_oShape.IsNull(); ++i)
    {
        if (m_surfaceShapes[i]->Compare(m_oShape) == 0)
        {
            position = static_cast<int32_t>(i);
            break;
        }
    }
    YDKPtr<YOSArray> shapes;
    GetSurfaceShapes(&shapes);
    *out = new YCSMountingStyleImpl(m_name.GetBuffer(), m_nAlignment, m_oTransform, shapes, position, m_minimum,
                                    m_maximum);
    return 1;
}

// Orders by alignment, minimum, maximum, transform, chosen shape and then surface shapes, stopping
// at the first difference. The name takes no part, so styles that differ only in name compare
// equal.
int32_t YCSMountingStyleImpl::Compare(YOSObject* other)
{
    if (other == static_cast<YOSObject*>(this))
        return 0;
    if (other == nullptr)
        return 1;
    const YOSIID* otherType = other->GetTypeId();
    // An object of another type is ordered by type id, which gives a mixed list a steady order;
    // one without a type id comes before this style.
    if (otherType == nullptr || !YOSIsEqualId(*otherType, IID_YCSMountingStyle))
        return otherType == nullptr ? 1 : YDKSign(YOSCompareIds(IID_YCSMountingStyle, *otherType));
    YDKPtr<YCSMountingStyle> style;
    if (!other->QueryInterface(IID_YCSMountingStyle, style.Receive()))
        return 1;
    if (m_nAlignment != style->GetAlignment())
        return m_nAlignment < style->GetAlignment() ? -1 : 1;
    const YOSSIZE minimum = style->GetMinimumSize();
    // Sizes are ordered by their bytes, not by magnitude, and without the tolerance used for
    // missing sizes: 0 and -0 differ here.
    if (int32_t order = YDKCompareBytes(&m_minimum, &minimum, sizeof(YOSSIZE)))
        return order;
    const YOSSIZE maximum = style->GetMaximumSize();
    if (int32_t order = YDKCompareBytes(&m_maximum, &maximum, sizeof(YOSSIZE)))
        return order;
    YDKPtr<YOSTransform> transform;
    style->GetTransform(&transform);
    if (int32_t order = ycsclass::CompareObjects(m_oTransform, transform))
        return order;
    YDKPtr<YOSShape> shape;
    style->GetShape(&shape);
    if (int32_t order = ycsclass::CompareObjects(m_oShape, shape))
        return order;
    YDKPtr<YOSArray> mine;
    YDKPtr<YOSArray> theirs;
    GetSurfaceShapes(&mine);
    style->GetSurfaceShapes(&theirs);
    return ycsclass::CompareObjects(mine, theirs);
}

YOSBOOL YCSMountingStyleImpl::GetTransform(YOSTransform** out)
{
    if (out == nullptr)
        return 0;
    *out = YCSCopyOf<YOSTransform>(m_oTransform).Detach();
    // Detach passes the copy's one reference to the caller, who must release it. Without a
    // transform the copy is null and the answer is false.
    return *out != nullptr;
}

void YCSMountingStyleImpl::SetTransform(YOSTransform* transform)
{
    // An identity set here is kept as no transform, so GetTransform then answers false.
    if (transform == nullptr || transform->IsIdentity())
        m_oTransform.Release();
    else
        m_oTransform = YCSCopyOf<YOSTransform>(transform);
}

YOSBOOL YCSMountingStyleImpl::GetSurfaceShapes(YOSArray** out)
{
    // A style without shapes still answers true, with an empty array; false means that no array
    // could be made.
    if (!ycsclass::NewArray(out))
        return 0;
    for (const YDKPtr<YOSShape>& shape : m_surfaceShapes)
    {
        YDKPtr<YOSShape> copy = YCSCopyOf<YOSShape>(shape);
        if (!copy.IsNull())
            (*out)->Add(copy);
    }
    return 1;
}

void YCSMountingStyleImpl::SetSurfaceShapes(YOSArray* shapes)
{
    // Only the list changes: the chosen shape and the size limits stay as they were, since sizes
    // are derived in the constructor alone.
    _CopyShapes(shapes);
}

YOSBOOL YCSMountingStyleImpl::GetShape(YOSShape** out)
{
    if (out == nullptr)
        return 0;
    *out = YCSCopyOf<YOSShape>(m_oShape).Detach();
    return *out != nullptr;
}

void YCSMountingStyleImpl::SetShape(YOSShape* shape)
{
    // A null shape copies to null, which clears the choice.
    m_oShape = YCSCopyOf<YOSShape>(shape);
}

// ---- YCSSimpleDeviceClassImpl

YCSSimpleDeviceClassImpl::YCSSimpleDeviceClassImpl(uint32_t productId, const wchar_t* name,
                                                   const wchar_t* description, YOSObject* icon,
                                                   YOSObject* displayImage, uint32_t style, YOSShape* shape,
                                                   YOSShape* bounds, YOSArray* mountingStyles, YOSArray* pens,
                                                   uint32_t defaultStyle)
    : m_nProductID(productId), m_nStyle(style), m_name(name != nullptr ? name : L""),
      m_description(description != nullptr ? description : L"")
{
    // Pens are held as the very objects passed in, not cloned, and GetPens hands out the same
    // ones.
    const uint32_t penCount = pens != nullptr ? pens->GetCount() : 0;
    for (uint32_t i = 0; i < penCount; ++i)
    {
        YOSInterface* pen = nullptr;
        if (pens->GetAt(i, &pen) && pen != nullptr)
            m_pens.emplace_back(pen);
    }
    ycsclass::ForEachOf<YCSMountingStyle>(mountingStyles, [this](YCSMountingStyle* style) {
        YDKPtr<YCSMountingStyle> copy = YCSCopyOf<YCSMountingStyle>(style);
        if (!copy.IsNull())
            m_styles.push_back(copy);
    });
    // The index counts the styles kept above. Past the end there is no default: with two styles, 2
    // leaves it null and GetDefaultMountingStyle answers false.
    if (defaultStyle < m_styles.size())
        m_oDefaultStyle = YCSCopyOf<YCSMountingStyle>(m_styles[defaultStyle]);
    m_oShape = YCSCopyOf<YOSShape>(shape);
    m_oBounds = YCSCopyOf<YOSShape>(bounds);
    m_oIcon = YCSCopyOf<YOSObject>(icon);
    m_oDisplayImage = YCSCopyOf<YOSObject>(displayImage);
}

int32_t YCSSimpleDeviceClassImpl::Release()
{
    // The count falls under the list lock that finds take too: between a
    // fall to the list's reference and the class's removal, another thread
    // could find the class, let go of it and free it.
    int32_t count = 0;
    if (YCSDeviceManagerImpl* manager = g_pYCSDeviceManager)
    {
        YDKScopedLock lock(manager->GetListLock());
        count = YCSDecrement(&m_nRefCount);
        // A count of 1 here is the list's own reference. When the manager takes the class out,
        // this call drops that reference too, so the count goes from 2 to 1 to 0; when it does
        // not, the class lives on with 1.
        if (count == 1 && manager->TakeOutDeviceClass(this))
            count = YCSDecrement(&m_nRefCount);
    }
    else
        count = YCSDecrement(&m_nRefCount);
    // The delete waits until the lock's scope has ended, so the members are let go of without
    // holding the list lock.
    if (count == 0)
        delete this;
    return count;
}

YOSBOOL YCSSimpleDeviceClassImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YCSSimpleDeviceClass, YCSDeviceClass>(this, id, out);
}

// Lends the picture without adding a reference, unlike the getters that hand out copies: the
// caller must not release it, and may count on it only while the class holds it.
YOSBOOL YCSSimpleDeviceClassImpl::_Lend(const YDKPtr<YOSObject>& picture, YOSObject** out)
{
    if (out == nullptr)
        return 0;
    *out = picture.Get();
    return *out != nullptr;
}

YOSBOOL YCSSimpleDeviceClassImpl::GetPens(YOSArray** out)
{
    if (!ycsclass::NewArray(out))
        return 0;
    for (const YDKPtr<YOSInterface>& pen : m_pens)
        (*out)->Add(pen);
    return 1;
}

YOSBOOL YCSSimpleDeviceClassImpl::GetShape(YOSShape** out)
{
    if (out == nullptr)
        return 0;
    *out = YCSCopyOf<YOSShape>(m_oShape).Detach();
    return *out != nullptr;
}

YOSBOOL YCSSimpleDeviceClassImpl::GetBounds(YOSShape** out)
{
    if (out == nullptr)
        return 0;
    *out = YCSCopyOf<YOSShape>(m_oBounds).Detach();
    return *out != nullptr;
}

YOSBOOL YCSSimpleDeviceClassImpl::GetMountingStyles(YOSArray** out)
{
    if (!ycsclass::NewArray(out))
        return 0;
    for (const YDKPtr<YCSMountingStyle>& style : m_styles)
    {
        // Each call makes new copies, so two calls give different objects for the same style;
        // callers must match them with Compare, not by pointer.
        YDKPtr<YCSMountingStyle> copy = YCSCopyOf<YCSMountingStyle>(style);
        if (!copy.IsNull())
            (*out)->Add(copy);
    }
    return 1;
}

YOSBOOL YCSSimpleDeviceClassImpl::GetDefaultMountingStyle(YCSMountingStyle** out)
{
    if (out == nullptr)
        return 0;
    *out = YCSCopyOf<YCSMountingStyle>(m_oDefaultStyle).Detach();
    // This copy is also a separate object from those in GetMountingStyles, and its one reference
    // belongs to the caller.
    return *out != nullptr;
}
