// Movement texts: how a body moves, written by one client and applied by every other to its copy.
// "<kind>,<fields>": 0 place (x, y, z, heading), 1 and 2 move and turn (x, y, z, pitch, roll,
// heading, duration), 3 and 4 walk (speed, path text). Kinds 0, 2 and 4 follow the floor.
#include "base/geo_box.h"
#include "render/mesh/vox_path_search.h"
#include "scene/ady_body.h"
#include "scene/ady_grid.h"
#include "scene/sgs_body.h"
#include "scene/sgs_grid.h"
#include "scene/sgs_scene.h"

#include <cmath>
#include <string>
#include <vector>

namespace
{
// Used by each floor-follow switch in Body_ApplyMovementText, both the one that turns following
// off and those that turn it on.
constexpr float kTextFloorBlendTime = 0.25f;
// Duration of the turn that Body_WriteWalkText writes when it has no path to give.
constexpr float kTextTurnDuration = 0.17f;
// Limit for x, y and z on either side of 0; exactly 1.0e6 still passes, as the test is for
// greater.
constexpr float kTextMaxCoordinate = 1.0e6f;

// The level is tested before the line is built, so a disabled level costs no string work. At most
// 80 characters are quoted, and a longer text ends in three dots.
void TextLog(int32_t level, const char* reason, const MOS_StringT<24, 1>& text)
{
    RTTI_Class* cls = SGS_Body::GetStaticClass();
    if (!cls->Class_IsLogEnabled(level, cls)) return;
    MOS_StringT<24, 1> line;
    line = reason;
    line += u": \"";
    // Enough of the text to recognise it.
    const int32_t n = text.StringMemory_GetLength();
    const char16_t* p = text.StringMemory_GetText();
    for (int32_t i = 0; i < n && i < 80; ++i) line.StringT_AppendChar(p[i]);
    line += n > 80 ? u"...\"" : u"\"";
    cls->Class_Log(level, "SGS_Body::Body_ApplyMovementText", MOS_StringTemp(line));
}

// The comma goes in front of the number, so the kind digit stands alone at position 0 and the
// first field starts at position 2, where the reader begins.
void TextAppendNumber(MOS_StringT<24, 1>& text, float value)
{
    text.StringT_AppendChar(u',');
    VOX_FormatFloat(text, value);
}

// The comma-separated fields from position 2 on; false when one is not a finite number.
bool TextReadFields(const MOS_StringT<24, 1>& text, float* out, int32_t count)
{
    const char16_t* p = text.StringMemory_GetText();
    const int32_t n = text.StringMemory_GetLength();
    int32_t at = 2;
    for (int32_t k = 0; k < count; ++k)
    {
        int32_t end = at;
        while (end < n && p[end] != u',') ++end;
        // After the last field, at lies one past the end, so the test avoids forming a view out
        // there. With "2,5" and two fields asked for, the first token is "5"; then at is 4, n is
        // 3, and the second token is empty.
        const std::u16string_view token = at < n ? std::u16string_view(p + at, size_t(end - at)) : std::u16string_view();
        // Values read before the failing field stay in out, so a caller must discard the whole
        // array on false.
        if (!VOX_ReadNumber(token, &out[k])) return false;
        at = end + 1;
    }
    return true;
}
} // namespace

// ---- the grid ----

ADY_GridMap* SGS_Body::Body_GetGridMap()
{
    // Null without a scene or a grid. The path writers then return 0, while Body_WriteMoveText
    // falls back to height 0.
    SGS_Scene* scene = Member_GetScene();
    SGS_Grid* grid = scene ? scene->Scene_GetGrid() : nullptr;
    return grid ? grid->Grid_GetUpdatedMap() : nullptr;
}

// Moves the box to the point and adds the offset the grid answers for it. A nonzero keepZ applies
// only the x and y of that offset; without a grid the point comes back unchanged.
MAT_Vector3 SGS_Body::Body_FindFloorPosition(const MAT_Vector3& point, int32_t keepZ, const GEO_Box& box)
{
    SGS_Scene* scene = Member_GetScene();
    SGS_Grid* grid = scene ? scene->Scene_GetGrid() : nullptr;
    if (!grid) return point;
    GEO_Box placed;
    placed.Box_SetEmpty();
    placed.Box_ExtendByPoint(point + box.minimum);
    placed.Box_ExtendByPoint(point + box.maximum);
    const MAT_Vector3 offset = grid->Grid_GetBoxOffset(placed);
    return {point.x + offset.x, point.y + offset.y, keepZ ? point.z : point.z + offset.z};
}

// Only the first character decides. Empty text and anything from '5' up give 5, and a character
// below '0' gives a negative number, so callers must not use the result as an index unchecked.
int32_t SGS_Body::Body_GetMovementTextKind(const MOS_StringT<24, 1>& text)
{
    if (text.StringMemory_GetLength() == 0) return 5;
    const char16_t c = text.StringMemory_GetText()[0];
    if (c >= u'5') return 5;
    return int32_t(c) - int32_t(u'0');
}

// ---- writers ----

int32_t SGS_Body::Body_WriteMoveText(const MAT_CoordinateSystem& placement, float duration, int32_t floor,
                                     MOS_StringT<24, 1>& text)
{
    MAT_Vector3 p = Body_FindFloorPosition(placement.origin, floor ? 0 : 1, GEO_Box::GetStaticZero());
    if (floor)
    {
        // With floor set, the height found above is thrown away: it comes from the height field at
        // the adjusted x and y, or is 0 without a map or with an empty field.
        p.z = 0.0f;
        if (ADY_GridMap* map = Body_GetGridMap())
            if (!map->GridMap_GetHeightField().HeightField_IsEmpty())
                p.z = map->GridMap_GetHeightField().HeightField_GetHeight(p.x, p.y, 1, 0.0f);
    }
    MAT_Angle heading, pitch, roll;
    placement.axes.Matrix3_GetEulerAngles(&heading, &pitch, &roll);
    text.StringMemory_ClearWide();
    text.StringT_AppendChar(floor ? u'2' : u'1');
    // The angles go out as pitch, roll, heading, not in the order Matrix3_GetEulerAngles delivers
    // them. The reader takes these seven into f[0] to f[6], so both sides must change together.
    for (float v : {p.x, p.y, p.z, pitch.angle, roll.angle, heading.angle, duration}) TextAppendNumber(text, v);
    return 1;
}

// Describes m_Placement, the body's own placement, whereas a walk starts from the world position.
int32_t SGS_Body::Body_WriteCurrentPlacementText(float duration, int32_t floor, MOS_StringT<24, 1>& text)
{
    return Body_WriteMoveText(m_Placement, duration, floor, text);
}

// Only the heading is new: pitch and roll are taken from the current placement, so a tilted body
// keeps its tilt while turning.
int32_t SGS_Body::Body_WriteTurnText(const MAT_Vector3& position, float heading, float duration, int32_t floor,
                                     MOS_StringT<24, 1>& text)
{
    MAT_CoordinateSystem placement;
    // The height is kept here because Body_WriteMoveText adjusts the position once more and, with
    // floor set, picks the height itself.
    placement.origin = Body_FindFloorPosition(position, 1, GEO_Box::GetStaticZero());
    MAT_Angle h, pitch, roll;
    m_Placement.axes.Matrix3_GetEulerAngles(&h, &pitch, &roll);
    placement.axes = MAT_Matrix3::Matrix3_SetEulerAngles(MAT_Angle(MAT_WrapAngle(heading)), pitch, roll);
    return Body_WriteMoveText(placement, duration, floor, text);
}

// The heading comes from the x and y differences alone, so a point higher or lower than the body
// gives the same turn.
int32_t SGS_Body::Body_WriteTurnTowardsText(const MAT_Vector3& point, float duration, int32_t floor,
                                            MOS_StringT<24, 1>& text)
{
    const MAT_Vector3& from = m_Placement.origin;
    const float heading = MAT_Vector2{point.x - from.x, point.y - from.y}.Vector2_GetHeading();
    return Body_WriteTurnText(from, heading, duration, floor, text);
}

// Writes a walk when a path with cells is found, else a turn on the spot. It returns 0, leaving
// text untouched, without a grid or when the search fails and failWithoutPath is set.
int32_t SGS_Body::Body_WriteWalkText(const MAT_Vector3& target, float speed, int32_t floor, int32_t failWithoutPath,
                                     MOS_StringT<24, 1>& text, VOX_Path* path)
{
    ADY_GridMap* map = Body_GetGridMap();
    if (!map) return 0;
    const MAT_Vector3 goal = Body_FindFloorPosition(target, floor ? 0 : 1, GEO_Box::GetStaticZero());
    const MAT_Vector3 start = m_World.origin;
    VOX_Path local;
    // A path given by the caller receives the search result, so it can be handed to
    // Body_WriteRepathText later.
    VOX_Path& found = path ? *path : local;
    const int32_t usable = map->GridMap_FindPath(start, goal, found);
    if (usable)
    {
        found.Path_Smooth(map->GridMap_GetSpace());
        // A search that succeeds but leaves no cells goes on to the turn below even with
        // failWithoutPath set, since that flag is tested only when the search fails.
        if (!found.m_Cells.empty())
        {
            text.StringMemory_ClearWide();
            text.StringT_AppendChar(floor ? u'4' : u'3');
            TextAppendNumber(text, speed);
            text.StringT_AppendChar(u',');
            found.Path_ToText(text, u',', 0);
            return 1;
        }
    }
    else if (failWithoutPath)
        return 0;
    // No way there: turn towards it on the spot.
    const float heading = MAT_Vector2{goal.x - start.x, goal.y - start.y}.Vector2_GetHeading();
    return Body_WriteTurnText(start, heading, kTextTurnDuration, floor, text);
}

// Returns 0 when no new text is needed as well as when none can be made. With followPath it
// watches the given path for blocked cells, otherwise the cell the body stands in.
int32_t SGS_Body::Body_WriteRepathText(int32_t followPath, float speed, int32_t floor, MOS_StringT<24, 1>& text,
                                       VOX_Path* path)
{
    ADY_GridMap* map = Body_GetGridMap();
    if (!map) return 0;
    const MAT_Vector3& position = m_Placement.origin;
    if (followPath)
    {
        if (!path || path->m_Cells.empty()) return 0;
        const int32_t blocked = map->GridMap_FirstBlockedPathIndex(*path);
        if (blocked < 0) return 0;
        // A block more than two indices behind the body no longer matters. With the nearest index
        // at 10, a block at 7 is ignored and one at 8 leads to a new path.
        if (blocked < map->GridMap_NearestPathIndex(position, *path) - 2) return 0;
        // Copied by value, because the search in Body_WriteWalkText writes into this same path.
        const MAT_Vector3 goal = path->m_GoalPoint;
        return Body_WriteWalkText(goal, speed, floor, 0, text, path);
    }
    const VOX_Grid& space = map->GridMap_GetSpace();
    // The cell is looked up at the map's middle height, not the body's own. A body in a free cell
    // needs nothing; otherwise it walks to its own position as shifted by the grid's offset.
    const VOX_Cell cell = map->GridMap_GetCell({position.x, position.y, map->GridMap_GetMiddleHeight()});
    if (space.Grid_IsInside(cell) && space.Grid_IsFree(cell)) return 0;
    return Body_WriteWalkText(position, speed, floor, 0, text, path);
}

// The values are written as given, with no floor adjustment; the reader turns floor following on
// for kind 0.
int32_t SGS_Body::Body_WritePlaceText(float x, float y, float z, float heading, MOS_StringT<24, 1>& text)
{
    text.StringMemory_ClearWide();
    text.StringT_AppendChar(u'0');
    for (float v : {x, y, z, heading}) TextAppendNumber(text, v);
    return 1;
}

// ---- the reader ----

int32_t SGS_Body::Body_ApplyMovementText(const MOS_StringT<24, 1>& text, float age)
{
    // Returns 1 once a motion is started and 0 otherwise. Empty text leaves everything as it is,
    // but any other text drops the old handlers and floor following before its fields are read,
    // even if reading then fails.
    const int32_t length = text.StringMemory_GetLength();
    if (length == 0) return 0;
    // The previous text's motion is replaced.
    m_PositionHandler.Handler_DisconnectAll();
    m_PathHandler.Handler_DisconnectAll();
    ADY_Body* dynamics = Body_GetDynamics();
    dynamics->Body_SetFloorFollow(0, nullptr, kTextFloorBlendTime);
    ADY_GridMap* map = Body_GetGridMap();
    const int32_t kind = Body_GetMovementTextKind(text);
    // An age that is not finite counts as 0, as if the text had just been written.
    if (!std::isfinite(age)) age = 0.0f;

    if (kind == 0 || kind == 1 || kind == 2)
    {
        // x, y, z, then the heading (kind 0) or pitch, roll, heading and duration.
        float f[7] = {};
        if (!TextReadFields(text, f, kind == 0 ? 4 : 7))
        {
            TextLog(RTTI_Class::LOG_ERROR, "A number that is not finite", text);
            return 0;
        }
        // A place far beyond any room would overflow the glide's curve.
        if (std::fabs(f[0]) > kTextMaxCoordinate || std::fabs(f[1]) > kTextMaxCoordinate ||
            std::fabs(f[2]) > kTextMaxCoordinate)
        {
            TextLog(RTTI_Class::LOG_ERROR, "A position out of range", text);
            return 0;
        }
        const MAT_Vector3 point{f[0], f[1], f[2]};
        MAT_Vector3 angles{f[3], f[4], f[5]};
        float duration = f[6];
        if (kind == 0)
        {
            // Kind 0 has its heading in f[3], where the other kinds hold pitch. "0,1,2,3,90" fills
            // f with 1, 2, 3, 90, so the 90 moves to the third angle and the duration is 0.
            angles = {0.0f, 0.0f, f[3]};
            duration = 0.0f;
        }
        // Kind 2 drops the pitch it was sent but keeps the roll.
        if (kind == 2) angles.x = 0.0f;
        if (kind != 1) dynamics->Body_SetFloorFollow(1, map, kTextFloorBlendTime);
        // The time already passed comes off the glide: a duration of 2 with age 0.5 leaves 1.5,
        // and with age 3 leaves 0.
        duration = std::fmax(0.0f, duration - age);
        dynamics->Body_StopModes();
        dynamics->Body_SetTargetRotation(angles, 0, duration);
        dynamics->Body_SetTargetPosition(point, 0, duration);
        // Only the position's event reports completion; the rotation was given the same duration.
        EVS_Connect(dynamics->PositionReached, dynamics, this, m_PositionHandler,
                    &SGS_Body::OnMotionReachedImplementation);
        return 1;
    }
    if (kind == 3 || kind == 4)
    {
        // The path's cells are read against the map's space and placed by its minimum and cell
        // size, so a walk cannot be applied without one.
        if (!map)
        {
            TextLog(RTTI_Class::LOG_WARN, "A walk without a grid", text);
            return 0;
        }
        const char16_t* p = text.StringMemory_GetText();
        int32_t comma = 2;
        while (comma < length && p[comma] != u',') ++comma;
        // Kept only when the text ends before position 2; otherwise the speed field must be
        // readable.
        float speed = 0.1f;
        if (length > 2 && !VOX_ReadNumber(std::u16string_view(p + 2, size_t(comma - 2)), &speed))
        {
            TextLog(RTTI_Class::LOG_ERROR, "A walk speed that is not finite", text);
            return 0;
        }
        if (!(speed > 0.0f))
        {
            TextLog(RTTI_Class::LOG_ERROR, "A walk speed that is not above 0", text);
            return 0;
        }
        MOS_StringT<24, 1> pathText;
        // All that follows the speed's comma belongs to the path, further commas included, since
        // the path uses the same separator.
        for (int32_t i = comma + 1; i < length; ++i) pathText.StringT_AppendChar(p[i]);
        VOX_Path path;
        if (!path.Path_FromText(pathText, u',', &map->GridMap_GetSpace()))
        {
            TextLog(RTTI_Class::LOG_ERROR, "A walk path that cannot be read", text);
            return 0;
        }
        if (path.m_Cells.empty())
        {
            TextLog(RTTI_Class::LOG_WARN, "A walk without cells", text);
            return 0;
        }
        if (kind == 4) dynamics->Body_SetFloorFollow(1, map, kTextFloorBlendTime);
        const MAT_Vector3& minimum = map->GridMap_GetSpace().Grid_GetMinimum();
        if (!dynamics->Body_SetPath(path, {minimum.x, minimum.y, 0.0f}, map->GridMap_GetCellSize(), speed,
                                    Body_GetSceneTime(), age))
        {
            TextLog(RTTI_Class::LOG_WARN, "A walk without cells", text);
            return 0;
        }
        EVS_Connect(dynamics->PathPassed, dynamics, this, m_PathHandler, &SGS_Body::OnMotionReachedImplementation);
        return 1;
    }
    TextLog(RTTI_Class::LOG_WARN, "An unknown movement text", text);
    return 0;
}

void SGS_Body::OnMotionReachedImplementation(const EVS_RecordT<>&)
{
    // Both handlers are emptied before the event fires. A listener may apply the next text at
    // once, and clearing afterwards would cut the connection that text has just made.
    m_PositionHandler.Handler_DisconnectAll();
    m_PathHandler.Handler_DisconnectAll();
    MotionCompleted.Event_Fire();
}
