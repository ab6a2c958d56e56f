/*
 * Gives scripts OpenGL's types, constants and functions, called through the table that GlFunctions
 * returns. Plain functions go through SGlScriptEntry, which counts them while a display list
 * records. Functions that read script arrays, draw from client arrays or make OpenGL keep memory
 * have ScriptGL versions, which check or charge first and raise a script exception on refusal. The
 * charges sit in two maps shared by all threads under one mutex, keyed by context, until the
 * object is deleted or recorded anew or its context ends; the list being recorded is tracked per
 * thread. RegisterOpenGLScriptAPI binds everything, types first.
 */
#include "scripting/api/ScriptOpenGL.h"

// The table of entry points by member: the names stay the entries' own (GlHeaders.h would route
// them to the table as macros).
#include "gl/GlFunctions.h"
#include "gl/Wgl.h"
#include "scripting/engine/ASEngine.h"
#include "scripting/engine/RunBudget.h"

#include <angelscript.h>
#include <angelscript/scriptarray.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace Tovik::AngelScriptEngine {

using namespace AngelScript;

namespace {

using Platform::Gl::GlFunctions;
using Platform::Gl::SGlFunctions;

// A script function that calls the entry point of the library loaded with the first context:
// the entries are not known when an engine registers the group, and until they are loaded every
// call does nothing, as it would with no context current.
template <auto Entry>
struct SGlScriptEntry;

// The list that a script records into on this thread, from glNewList to glEndList: every call
// meanwhile may be kept in it.
bool RecordingAList();
// Counts the call to the list; false (the call is not made) when the skin cannot hold it.
bool RecordCall();

// Reads the result and argument types off the type of the table member, so this one specialization
// serves every signature. For glVertex2f it makes Call a void function of two GLfloat values,
// which is what the script declaration passes.
template <typename Result, typename... Arguments, Result (*SGlFunctions::*Entry)(Arguments...)>
struct SGlScriptEntry<Entry> {
    // Static, and therefore a plain function whose address can be registered. The member pointer
    // is a template argument, so the entry point needs no object or storage to be remembered.
    static Result Call(Arguments... arguments) {
        // With no list open, the thread's flag alone decides and nothing is counted. On a refusal
        // a function with a result returns that type's zero value, and a void one just returns.
        // Calls that OpenGL executes at once instead of compiling into the list, such as
        // glGetError, are counted all the same.
        if (RecordingAList() && !RecordCall())
            return Result();
        return (GlFunctions().*Entry)(arguments...);
    }
};

// SetException does not unwind the C++ code: it marks the script's context, and the script stops
// once the function it called has returned. The callers therefore have to return by themselves
// after raising, without making the refused OpenGL call. With no script running on this thread the
// text is dropped.
void RaiseGlScriptException(const char* text) {
    if (asIScriptContext* context = asGetActiveContext())
        context->SetException(text);
}

// How many values OpenGL reads for a light or material parameter.
asUINT GlVectorLength(GLenum pname) {
    // Colours and positions have four components, a spot direction has x, y and z, and
    // GL_COLOR_INDEXES takes an ambient, a diffuse and a specular index. The remaining names, such
    // as GL_SHININESS or the attenuations, take a single value. A name that OpenGL does not know
    // also counts as one; OpenGL refuses it with an error of its own.
    switch (pname) {
    case GL_AMBIENT:
    case GL_DIFFUSE:
    case GL_SPECULAR:
    case GL_POSITION:
    case GL_EMISSION:
    case GL_AMBIENT_AND_DIFFUSE:
        return 4;
    case GL_SPOT_DIRECTION:
    case GL_COLOR_INDEXES:
        return 3;
    default:
        return 1;
    }
}

// The array's storage is the vector OpenGL reads (32-bit floats or ints, consecutive); a
// shorter one would let OpenGL read past it, so the call is skipped.
template <auto Entry, typename Element>
void CallGlVector(GLenum target, GLenum pname, const CScriptArray& values) {
    // An array of three floats for GL_DIFFUSE gives 3 < 4 and is refused; for GL_SPOT_DIRECTION
    // the same array passes. A longer array passes too, and OpenGL ignores the surplus. The needed
    // length is at least 1, so an empty array is refused as well and At(0) below has an element to
    // point at.
    if (values.GetSize() < GlVectorLength(pname)) {
        // The same words that the script array itself uses for a bad index.
        RaiseGlScriptException("Index out of bounds");
        return;
    }
    (GlFunctions().*Entry)(target, pname, static_cast<const Element*>(values.At(0)));
}

// The element type named here has to agree with the array<GLfloat> in the registered declaration.
// CallGlVector casts the storage to it and has no means of noticing a mismatch.
void ScriptGLLightfv(GLenum light, GLenum pname, const CScriptArray& values) {
    CallGlVector<&SGlFunctions::glLightfv, GLfloat>(light, pname, values);
}
// The counterpart for array<GLint>. It has to name the integer entry point and GLint together,
// because that entry reads the same bytes as integers.
void ScriptGLLightiv(GLenum light, GLenum pname, const CScriptArray& values) {
    CallGlVector<&SGlFunctions::glLightiv, GLint>(light, pname, values);
}
// GlVectorLength covers light and material names together, so a name that only lights have, such
// as GL_SPOT_DIRECTION, demands its three values here too before OpenGL gets to refuse it.
void ScriptGLMaterialfv(GLenum face, GLenum pname, const CScriptArray& values) {
    CallGlVector<&SGlFunctions::glMaterialfv, GLfloat>(face, pname, values);
}
// Registered with array<GLint>. As in the other three vector functions, the length check comes
// first and an array that is too short never reaches OpenGL.
void ScriptGLMaterialiv(GLenum face, GLenum pname, const CScriptArray& values) {
    CallGlVector<&SGlFunctions::glMaterialiv, GLint>(face, pname, values);
}

// Scripts can set no array pointer, so an enabled client array points at null or at memory
// that is not the script's. The arrays of later versions count too: a script can enable them by
// their numbers. Inside glBegin and glEnd the query answers false; glDrawArrays is an error
// there and draws nothing.
bool AnyGlClientArrayEnabled() {
    // The last two, for fog coordinates and secondary colours, are not among the constants that
    // scripts are given below. An array kind missing from this list would go unnoticed by both
    // glDrawArrays and glArrayElement.
    constexpr GLenum kClientArrays[] = {
        GL_VERTEX_ARRAY,         GL_NORMAL_ARRAY,          GL_COLOR_ARRAY,
        GL_INDEX_ARRAY,          GL_TEXTURE_COORD_ARRAY,   GL_EDGE_FLAG_ARRAY,
        GL_FOG_COORDINATE_ARRAY, GL_SECONDARY_COLOR_ARRAY,
    };
    const SGlFunctions& gl = GlFunctions();
    // One enabled array is enough to answer, since a draw reads from each array that is enabled
    // and not just from the one with the vertices.
    for (const GLenum array : kClientArrays)
        if (gl.glIsEnabled(array))
            return true;
    return false;
}

// Shared by glDrawArrays and glArrayElement, so that a script sees one text for one cause.
constexpr const char kForeignClientArrays[] =
    "Invalid operation: client arrays are not the script's";

void ScriptGLDrawArrays(GLenum mode, GLint first, GLsizei count) {
    // The query is made on every call, because the arrays may have been enabled since the last
    // one, by the script or by other code that draws in the same context.
    if (AnyGlClientArrayEnabled()) {
        RaiseGlScriptException(kForeignClientArrays);
        return;
    }
    // With no array enabled OpenGL has no client memory to read. The call is still made, so that a
    // wrong mode or a negative count leaves its error for the script to fetch with glGetError.
    GlFunctions().glDrawArrays(mode, first, count);
}

// The texture images that scripts specified, each counted to the skin whose script made it while
// it stands, by its context, target, bound texture and level: a new image in the same place takes
// the old one's count over, so a render that copies into its texture every frame holds one.
// Never destroyed (a context may end after the static destructors ran).
struct STextureImage {
    // Serves as a key only: the handle is compared, never used to reach the context. The same
    // texture name in two contexts makes two entries.
    Platform::Gl::HGLRC context;
    // Part of the key because name 0 stands for a different default texture at each target.
    GLenum target;
    // The name bound to the target when the image was made. It is 0 for the default texture, and
    // also for targets other than GL_TEXTURE_1D and GL_TEXTURE_2D, whose binding is not asked for.
    GLint texture;
    // Each mipmap level is an image with storage of its own, and so has a charge of its own.
    GLint level;
    // Compares the members in the order they are declared. The map needs only a consistent order
    // here, so that the same four values lead back to the same charge.
    auto operator<=>(const STextureImage&) const = default;
};

// Guards both TextureImages and GlObjects, which the contexts of all threads share. The functions
// that take charges out of the maps move them into a local vector declared before the lock. Locals
// are destroyed in reverse order, so the charges are given back only after the mutex is free
// again; declaring the vector after the lock would turn that around.
std::mutex& TextureImagesMutex() {
    // A static local is initialized once even when several threads arrive together, so every
    // caller gets the same mutex.
    static auto* const mutex = new std::mutex;
    return *mutex;
}

// Hands out the map itself without locking, so a caller must hold TextureImagesMutex for as long
// as it uses the reference or anything found through it.
std::map<STextureImage, CScriptCharge>& TextureImages() {
    static auto* const images = new std::map<STextureImage, CScriptCharge>;
    return *images;
}

// Whether the script may have an image of width x height made at the target's bound texture:
// weighed as four bytes a texel before OpenGL takes them, and counted if so; else raises "Out of
// memory".
bool MayMakeTextureImage(GLenum target, GLint level, GLsizei width, GLsizei height) {
    const SGlFunctions& gl = GlFunctions();
    // Stays 0 when the binding is not queried: for other targets, and when the table has no
    // glGetIntegerv.
    GLint texture = 0;
    if (target == GL_TEXTURE_1D || target == GL_TEXTURE_2D) {
        if (gl.glGetIntegerv)
            gl.glGetIntegerv(
                target == GL_TEXTURE_1D ? GL_TEXTURE_BINDING_1D : GL_TEXTURE_BINDING_2D, &texture);
    }
    // OpenGL refuses sides this long; the product stays far from overflowing.
    const auto side = [](GLsizei length) {
        // A negative length counts as 0, and anything above 1 << 24, which is 16777216, counts as
        // that limit. At worst the weight is 2^24 * 2^24 * 4 = 2^50 bytes, well within a long
        // long.
        return std::clamp<long long>(length, 0, 1ll << 24);
    };
    // A copy of 512 by 256 weighs 512 * 256 * 4 = 524288 bytes. The figure does not depend on the
    // internal format, so a GL_ALPHA8 image weighs as much as a GL_RGBA8 one.
    const long long bytes = side(width) * side(height) * 4;
    // The key describes the place and not the size. When a 256 by 256 image is replaced by one of
    // 512 by 512 at the same level, the same charge goes from 262144 to 1048576 bytes, instead of
    // a second one being added to the first.
    const STextureImage place{Platform::Gl::wglGetCurrentContext(), target, texture, level};
    // Held until the function returns, because the charge found below is a reference into the map,
    // which other threads may change as soon as the mutex is free.
    const std::lock_guard lock(TextureImagesMutex());
    auto& images = TextureImages();
    // Creates an empty charge when the place is new, which Take then fills where it lies in the
    // map.
    CScriptCharge& charge = images[place];
    if (charge.Take(bytes))
        return true;
    // Only reached when Take has refused. A place that held nothing before is removed again, so
    // refused calls leave no empty entries behind. A charge that still counts bytes belongs to an
    // earlier image, which stands because the new one will not be made, and it keeps its entry.
    if (charge.Bytes() == 0)
        images.erase(place);
    RaiseGlScriptException("Out of memory");
    // Tells the copy functions to leave OpenGL alone, so a refused image is never allocated.
    return false;
}

// What else scripts have OpenGL keep: display lists (their names, and the calls recorded into
// them) and texture objects, each counted to the skin whose script made it, by context, until the
// script deletes it or its context ends. Guarded by the texture images' mutex.
enum class EGlObject { ListNames, ListCalls, Texture };
// The key of GlObjects. A single display list can have two entries: ListNames for the record that
// glGenLists made, and ListCalls for what was recorded into it. They are kept apart because
// recording a list anew replaces the second and leaves the first.
struct SGlObject {
    Platform::Gl::HGLRC context;
    EGlObject kind;
    GLuint name;
    // The order is context, then kind, then name, which places the objects of one kind in one
    // context side by side with rising names. TakeGlObjects depends on that; putting the members
    // in another order would break its scan.
    auto operator<=>(const SGlObject&) const = default;
};

// The reference may be used only while TextureImagesMutex is held, the same rule as for
// TextureImages.
std::map<SGlObject, CScriptCharge>& GlObjects() {
    static auto* const objects = new std::map<SGlObject, CScriptCharge>;
    return *objects;
}

// What OpenGL keeps for each, at least: a list's record and first block, a recorded call's nodes,
// a texture object's state.
constexpr long long kListNameBytes = 1024;
// With kCallsPerCharge at 1024, one batch weighs 1024 * 32 = 32768 bytes. It is taken whole, even
// when the list ends after a single call.
constexpr long long kRecordedCallBytes = 32;
// Covers the texture object alone. The images in it are weighed separately, by
// MayMakeTextureImage.
constexpr long long kTextureObjectBytes = 2048;
// Recorded calls are counted in batches, ahead of the batch's first call.
constexpr unsigned kCallsPerCharge = 1024;

// What this thread knows about the list that its script has open. ScriptGLNewList fills it in,
// RecordCall counts in it, and ScriptGLEndList or a refused batch clears it. The value-initialized
// state, with active false, means that no list is being recorded.
struct SGlRecording {
    bool active = false;
    // The key under which the list's calls are charged in GlObjects. Its context also tells
    // RecordCall whether the thread still has the context that the list was opened in. It has a
    // meaning only while active is set.
    SGlObject list{};
    // Counts the calls since glNewList. The shared table is consulted only when this passes a
    // multiple of kCallsPerCharge.
    unsigned long long calls = 0;
};
// A context is current on one thread at a time, so a list being recorded belongs to one thread as
// well. Keeping the record per thread also lets the flag be tested on every script call without
// taking the mutex.
thread_local SGlRecording t_recording;

bool RecordingAList() {
    return t_recording.active;
}

// Moves the charges of the objects of the kind named from `first` to `last` out of the table.
void TakeGlObjects(Platform::Gl::HGLRC context, EGlObject kind, unsigned long long first,
                   unsigned long long last, std::vector<CScriptCharge>& gone) {
    // The caller must already hold TextureImagesMutex: this function reads and changes the map
    // without locking.
    auto& objects = GlObjects();
    // lower_bound finds the first charge that is not below the wanted context, kind and name. From
    // there the loop goes on until it meets another context, another kind or a name above `last`.
    // Names without a charge are simply not met, so a range of a million names with three charges
    // in it takes three steps.
    for (auto it = objects.lower_bound({context, kind, static_cast<GLuint>(first)});
         it != objects.end() && it->first.context == context && it->first.kind == kind &&
         it->first.name <= last;) {
        // Moved out before the entry is erased. The vector belongs to the caller and keeps the
        // charge alive until the caller's lock has ended.
        gone.push_back(std::move(it->second));
        // erase returns the iterator after the removed entry, which is why the loop header has no
        // step of its own.
        it = objects.erase(it);
    }
}

bool RecordCall() {
    // A reference, so that the assignments of {} below clear the thread's own record and not a
    // copy.
    SGlRecording& recording = t_recording;
    // Tests the value from before the increment: 0, 1024, 2048 and so on go on to the charge
    // below, and the calls in between return here. The mutex and the heap budget are thus
    // consulted once in 1024 calls.
    if (recording.calls++ % kCallsPerCharge != 0)
        return true;
    // A list left open by a stopped script: its context is no longer this thread's.
    if (Platform::Gl::wglGetCurrentContext() != recording.list.context) {
        // The call is let through, since it does not go into the list that the record describes.
        // What that list was charged stays in the table until the list is deleted or its context
        // ends.
        recording = {};
        return true;
    }
    // The counter has already been raised at this point. On the first call this gives 1 / 1024 + 1
    // = 1 batch, or 32768 bytes; on call 1025 it gives 1025 / 1024 + 1 = 2 batches, or 65536
    // bytes. The figure is the list's total so far and not the size of the new batch, because it
    // goes to the one charge that stands under the list's key.
    const long long bytes = static_cast<long long>(recording.calls / kCallsPerCharge + 1) *
                            kCallsPerCharge * kRecordedCallBytes;
    // Declared outside the block so that the lock can end before the answer is used. The refusal
    // path below locks the same mutex again, and a std::mutex must not be locked twice by one
    // thread.
    bool taken = false;
    {
        const std::lock_guard lock(TextureImagesMutex());
        // The first batch of a list creates its entry here, later ones find it. When that first
        // batch is refused, the empty entry is removed with the rest by TakeGlObjects below.
        taken = GlObjects()[recording.list].Take(bytes);
    }
    if (taken)
        return true;
    // A refused recording makes no list: what it recorded goes now, and later calls are made
    // as calls (a script that stops here never ends the list, which would record all that the
    // context draws after it).
    const SGlObject list = recording.list;
    // From here on RecordingAList answers false on this thread, so nothing more is counted to the
    // list that is about to go.
    recording = {};
    const SGlFunctions& gl = GlFunctions();
    // The order matters: OpenGL installs a list's contents when the list is ended, so a deletion
    // made before that would be undone by glEndList. Both calls go to the table directly and are
    // not counted.
    gl.glEndList();
    gl.glDeleteLists(list.name, 1);
    {
        // The vector comes before the lock, so the charges in it are given back after the mutex
        // has been released.
        std::vector<CScriptCharge> gone;
        const std::lock_guard lock(TextureImagesMutex());
        TakeGlObjects(list.context, EGlObject::ListCalls, list.name, list.name, gone);
    }
    RaiseGlScriptException("Out of memory");
    // Makes SGlScriptEntry::Call skip its entry point: the call that found no room is not made at
    // all.
    return false;
}

GLuint ScriptGLGenLists(GLsizei range) {
    // Zero and negative ranges are passed on unweighed. OpenGL makes no lists for them, and for a
    // negative one it records an error that the script can query. It also keeps a negative weight
    // from ever reaching Take.
    if (range <= 0)
        return GlFunctions().glGenLists(range);
    CScriptCharge charge;
    // Weighed before OpenGL is asked, so a refusal leaves nothing to undo. Ten lists weigh 10 *
    // 1024 = 10240 bytes. The range is widened before the multiplication, since from 2097152 lists
    // on the product no longer fits an int.
    if (!charge.Take(static_cast<long long>(range) * kListNameBytes)) {
        RaiseGlScriptException("Out of memory");
        // The value that glGenLists itself returns when it cannot make the lists, so a script's
        // usual test for 0 covers both cases.
        return 0;
    }
    const GLuint base = GlFunctions().glGenLists(range);
    // On 0 OpenGL has made no lists. The charge is then still held by the local variable and ends
    // with the function.
    if (base != 0) {
        const std::lock_guard lock(TextureImagesMutex());
        // The whole range is a single entry under its first name, and a deletion gives it back
        // when it covers that name. After glGenLists(10) has returned 5, the charge of 10240 bytes
        // stands under 5 and there are no entries for 6 to 14.
        GlObjects()[{Platform::Gl::wglGetCurrentContext(), EGlObject::ListNames, base}] =
            std::move(charge);
    }
    return base;
}

void ScriptGLDeleteLists(GLuint list, GLsizei range) {
    // Called for every range, so that a negative one still gets OpenGL's own error. Only the work
    // on the table is skipped for ranges that delete nothing.
    GlFunctions().glDeleteLists(list, range);
    if (range <= 0)
        return;
    // The table is keyed by context, so the deletion gives back only what was charged in the
    // context that is current now. The same list numbers in another context keep their charges.
    const Platform::Gl::HGLRC context = Platform::Gl::wglGetCurrentContext();
    // The last name of the range: list 5 with range 3 gives 7. The sum is made in 64 bits so that
    // it cannot wrap. List 4294967295 with range 2 gives 4294967296, which lies above every name,
    // and the scan then runs to the highest one instead of stopping at once at 0.
    const unsigned long long last =
        static_cast<unsigned long long>(list) + static_cast<unsigned long long>(range) - 1;
    std::vector<CScriptCharge> gone;
    const std::lock_guard lock(TextureImagesMutex());
    // Both kinds are taken, because a deleted list loses its record and its contents together. A
    // list that was recorded without glGenLists has only the second kind, which is found all the
    // same.
    TakeGlObjects(context, EGlObject::ListNames, list, last, gone);
    TakeGlObjects(context, EGlObject::ListCalls, list, last, gone);
}

void ScriptGLNewList(GLuint list, GLenum mode) {
    // Inside another list OpenGL refuses the call (an error for the script to query): what is
    // recorded still goes to the open list, and counts to it.
    GLint open = 0;
    // Has to be asked before glNewList, which would make the new list the open one. GL_LIST_INDEX
    // answers 0 when no list is being recorded.
    GlFunctions().glGetIntegerv(GL_LIST_INDEX, &open);
    // Called in either case, so that a refusal inside another list leaves its error with OpenGL.
    GlFunctions().glNewList(list, mode);
    // Both conditions are needed. An active record while OpenGL has no list open was left behind
    // earlier, and is replaced at the end of the function instead of being continued.
    if (open != 0 && t_recording.active)
        return;
    // Holds the context that is current now. RecordCall compares it at each batch to notice that
    // the thread has moved on to another context.
    const SGlObject key{Platform::Gl::wglGetCurrentContext(), EGlObject::ListCalls, list};
    // What the list held goes as it is recorded anew.
    std::vector<CScriptCharge> gone;
    {
        const std::lock_guard lock(TextureImagesMutex());
        // The first and the last name are the same, so only this list is affected. Its ListNames
        // charge stays, because recording a list anew does not free its name.
        TakeGlObjects(key.context, EGlObject::ListCalls, list, list, gone);
    }
    // The count starts at 0, so the first call recorded falls on a batch boundary and is charged
    // at once. A list that is ended without any calls costs nothing beyond its name.
    t_recording = {true, key, 0};
}

void ScriptGLEndList() {
    // Only the thread's record is cleared. The charge stays in GlObjects, because the finished
    // list goes on holding its calls until it is deleted, recorded anew or loses its context.
    t_recording = {};
    // Called through the table and not through SGlScriptEntry, so the call that closes a list is
    // not counted to it. With no list open, OpenGL records an error and the cleared record does no
    // harm.
    GlFunctions().glEndList();
}

// Binding a name the context has no texture of makes one.
void ScriptGLBindTexture(GLenum target, GLuint texture) {
    // Name 0 is the default texture, which every context has from the start. Binding it creates
    // nothing and is not charged.
    if (texture != 0) {
        const SGlObject key{Platform::Gl::wglGetCurrentContext(), EGlObject::Texture, texture};
        // Carries the outcome out of the locked block, so that the exception is raised only after
        // the mutex has been released.
        bool refused = false;
        {
            const std::lock_guard lock(TextureImagesMutex());
            auto& objects = GlObjects();
            // The table decides whether a name is new. The first bind of texture 7 in a context
            // takes 2048 bytes; further binds of 7 there find the key and take nothing. The target
            // is not part of the key, because a texture keeps the target that it was first bound
            // to.
            if (!objects.count(key)) {
                CScriptCharge charge;
                refused = !charge.Take(kTextureObjectBytes);
                // Stored only once the bytes have been taken. A refused name gets no entry, so a
                // later bind of it is weighed again.
                if (!refused)
                    objects.emplace(key, std::move(charge));
            }
        }
        if (refused) {
            RaiseGlScriptException("Out of memory");
            // Returning here leaves the texture bound that was bound before.
            return;
        }
    }
    // Reached for name 0, for names that are already charged and for those charged just now.
    GlFunctions().glBindTexture(target, texture);
}

// What scripts had a context keep goes with it.
void ForgetContextObjects(Platform::Gl::HGLRC context) {
    // Registration adds this function as the listener for ended contexts. Windows may give a new
    // context the handle value of an ended one, so entries left behind would be mistaken for the
    // new context's: its textures would seem to be charged already. The vector is declared before
    // the lock so that the charges are given back after it.
    std::vector<CScriptCharge> gone;
    const std::lock_guard lock(TextureImagesMutex());
    auto& images = TextureImages();
    // Walks the images of all contexts and takes out those of the ended one. The iterator is
    // advanced by erase in one branch and by hand in the other, so no entry is skipped and none is
    // used after its removal.
    for (auto it = images.begin(); it != images.end();) {
        if (it->first.context == context) {
            gone.push_back(std::move(it->second));
            it = images.erase(it);
        } else {
            ++it;
        }
    }
    // The second table is cleared under the same lock, so no other thread can find the context
    // gone from one table and still present in the other.
    auto& objects = GlObjects();
    for (auto it = objects.begin(); it != objects.end();) {
        if (it->first.context == context) {
            gone.push_back(std::move(it->second));
            it = objects.erase(it);
        } else {
            ++it;
        }
    }
}

// Weighed as a single row: a width of 1024 gives 1024 * 1 * 4 = 4096 bytes. When the weight is
// refused the exception has already been raised, and the copy is left out.
void ScriptGLCopyTexImage1D(GLenum target, GLint level, GLenum internalFormat, GLint x, GLint y,
                            GLsizei width, GLint border) {
    if (MayMakeTextureImage(target, level, width, 1))
        GlFunctions().glCopyTexImage1D(target, level, internalFormat, x, y, width, border);
}

// The two glCopyTexImage functions are the only ones registered below that make a texture image.
// glCopyTexSubImage1D and glCopyTexSubImage2D write into an image that exists already, and are
// therefore registered without a weight.
void ScriptGLCopyTexImage2D(GLenum target, GLint level, GLenum internalFormat, GLint x, GLint y,
                            GLsizei width, GLsizei height, GLint border) {
    if (MayMakeTextureImage(target, level, width, height))
        GlFunctions().glCopyTexImage2D(target, level, internalFormat, x, y, width, height, border);
}

// glArrayElement reads only enabled arrays, so with none enabled it has no effect, and OpenGL
// never gets it: between glBegin and glEnd, where it is used, no query can tell whether an array
// is enabled (a display list can leave OpenGL there without the script's glBegin).
void ScriptGLArrayElement(GLint) {
    // The script learns that an array is enabled, but on either path the function ends without
    // calling OpenGL.
    if (AnyGlClientArrayEnabled())
        RaiseGlScriptException(kForeignClientArrays);
}

// Keeps a constant's script declaration together with the storage that the script's property will
// refer to.
struct SGlScriptConstant {
    const char* declaration;
    // The engine keeps the address of this member and not a copy of the value, so the entry must
    // outlive every engine it was registered with. One type serves for the GLbitfield constants as
    // well, because both are unsigned 32-bit numbers here and in the script typedefs.
    GLenum value;
};

// The constants' storage, for the program's lifetime; the values are the GL headers'.
#define TOVIK_GL_CONSTANT(type, name)                                                              \
    { "const " #type " " #name, name }
// The macro uses each name twice. #name keeps the identifier as text, while the bare name is
// replaced by its number from the GL headers, so GL_LINES becomes the declaration "const GLenum
// GL_LINES" with the value 1. The order of the rows has no meaning, but a name may stand here only
// once, since an engine refuses to register the same property again. The declared type must be one
// of those registered from kTypes.
constexpr SGlScriptConstant kGlScriptConstants[] = {
    TOVIK_GL_CONSTANT(GLenum, GL_VERSION_1_1),
    TOVIK_GL_CONSTANT(GLenum, GL_ACCUM),
    TOVIK_GL_CONSTANT(GLenum, GL_LOAD),
    TOVIK_GL_CONSTANT(GLenum, GL_RETURN),
    TOVIK_GL_CONSTANT(GLenum, GL_MULT),
    TOVIK_GL_CONSTANT(GLenum, GL_ADD),
    TOVIK_GL_CONSTANT(GLenum, GL_NEVER),
    TOVIK_GL_CONSTANT(GLenum, GL_LESS),
    TOVIK_GL_CONSTANT(GLenum, GL_EQUAL),
    TOVIK_GL_CONSTANT(GLenum, GL_LEQUAL),
    TOVIK_GL_CONSTANT(GLenum, GL_GREATER),
    TOVIK_GL_CONSTANT(GLenum, GL_NOTEQUAL),
    TOVIK_GL_CONSTANT(GLenum, GL_GEQUAL),
    TOVIK_GL_CONSTANT(GLenum, GL_ALWAYS),
    TOVIK_GL_CONSTANT(GLbitfield, GL_CURRENT_BIT),
    TOVIK_GL_CONSTANT(GLbitfield, GL_POINT_BIT),
    TOVIK_GL_CONSTANT(GLbitfield, GL_LINE_BIT),
    TOVIK_GL_CONSTANT(GLbitfield, GL_POLYGON_BIT),
    TOVIK_GL_CONSTANT(GLbitfield, GL_POLYGON_STIPPLE_BIT),
    TOVIK_GL_CONSTANT(GLbitfield, GL_PIXEL_MODE_BIT),
    TOVIK_GL_CONSTANT(GLbitfield, GL_LIGHTING_BIT),
    TOVIK_GL_CONSTANT(GLbitfield, GL_FOG_BIT),
    TOVIK_GL_CONSTANT(GLbitfield, GL_DEPTH_BUFFER_BIT),
    TOVIK_GL_CONSTANT(GLbitfield, GL_ACCUM_BUFFER_BIT),
    TOVIK_GL_CONSTANT(GLbitfield, GL_STENCIL_BUFFER_BIT),
    TOVIK_GL_CONSTANT(GLbitfield, GL_VIEWPORT_BIT),
    TOVIK_GL_CONSTANT(GLbitfield, GL_TRANSFORM_BIT),
    TOVIK_GL_CONSTANT(GLbitfield, GL_ENABLE_BIT),
    TOVIK_GL_CONSTANT(GLbitfield, GL_COLOR_BUFFER_BIT),
    TOVIK_GL_CONSTANT(GLbitfield, GL_HINT_BIT),
    TOVIK_GL_CONSTANT(GLbitfield, GL_EVAL_BIT),
    TOVIK_GL_CONSTANT(GLbitfield, GL_LIST_BIT),
    TOVIK_GL_CONSTANT(GLbitfield, GL_TEXTURE_BIT),
    TOVIK_GL_CONSTANT(GLbitfield, GL_SCISSOR_BIT),
    TOVIK_GL_CONSTANT(GLenum, GL_ALL_ATTRIB_BITS),
    TOVIK_GL_CONSTANT(GLenum, GL_POINTS),
    TOVIK_GL_CONSTANT(GLenum, GL_LINES),
    TOVIK_GL_CONSTANT(GLenum, GL_LINE_LOOP),
    TOVIK_GL_CONSTANT(GLenum, GL_LINE_STRIP),
    TOVIK_GL_CONSTANT(GLenum, GL_TRIANGLES),
    TOVIK_GL_CONSTANT(GLenum, GL_TRIANGLE_STRIP),
    TOVIK_GL_CONSTANT(GLenum, GL_TRIANGLE_FAN),
    TOVIK_GL_CONSTANT(GLenum, GL_QUADS),
    TOVIK_GL_CONSTANT(GLenum, GL_QUAD_STRIP),
    TOVIK_GL_CONSTANT(GLenum, GL_POLYGON),
    TOVIK_GL_CONSTANT(GLenum, GL_ZERO),
    TOVIK_GL_CONSTANT(GLenum, GL_ONE),
    TOVIK_GL_CONSTANT(GLenum, GL_SRC_COLOR),
    TOVIK_GL_CONSTANT(GLenum, GL_ONE_MINUS_SRC_COLOR),
    TOVIK_GL_CONSTANT(GLenum, GL_SRC_ALPHA),
    TOVIK_GL_CONSTANT(GLenum, GL_ONE_MINUS_SRC_ALPHA),
    TOVIK_GL_CONSTANT(GLenum, GL_DST_ALPHA),
    TOVIK_GL_CONSTANT(GLenum, GL_ONE_MINUS_DST_ALPHA),
    TOVIK_GL_CONSTANT(GLenum, GL_DST_COLOR),
    TOVIK_GL_CONSTANT(GLenum, GL_ONE_MINUS_DST_COLOR),
    TOVIK_GL_CONSTANT(GLenum, GL_SRC_ALPHA_SATURATE),
    TOVIK_GL_CONSTANT(GLenum, GL_TRUE),
    TOVIK_GL_CONSTANT(GLenum, GL_FALSE),
    TOVIK_GL_CONSTANT(GLenum, GL_CLIP_PLANE0),
    TOVIK_GL_CONSTANT(GLenum, GL_CLIP_PLANE1),
    TOVIK_GL_CONSTANT(GLenum, GL_CLIP_PLANE2),
    TOVIK_GL_CONSTANT(GLenum, GL_CLIP_PLANE3),
    TOVIK_GL_CONSTANT(GLenum, GL_CLIP_PLANE4),
    TOVIK_GL_CONSTANT(GLenum, GL_CLIP_PLANE5),
    TOVIK_GL_CONSTANT(GLenum, GL_BYTE),
    TOVIK_GL_CONSTANT(GLenum, GL_UNSIGNED_BYTE),
    TOVIK_GL_CONSTANT(GLenum, GL_SHORT),
    TOVIK_GL_CONSTANT(GLenum, GL_UNSIGNED_SHORT),
    TOVIK_GL_CONSTANT(GLenum, GL_INT),
    TOVIK_GL_CONSTANT(GLenum, GL_UNSIGNED_INT),
    TOVIK_GL_CONSTANT(GLenum, GL_FLOAT),
    TOVIK_GL_CONSTANT(GLenum, GL_2_BYTES),
    TOVIK_GL_CONSTANT(GLenum, GL_3_BYTES),
    TOVIK_GL_CONSTANT(GLenum, GL_4_BYTES),
    TOVIK_GL_CONSTANT(GLenum, GL_DOUBLE),
    TOVIK_GL_CONSTANT(GLenum, GL_NONE),
    TOVIK_GL_CONSTANT(GLenum, GL_FRONT_LEFT),
    TOVIK_GL_CONSTANT(GLenum, GL_FRONT_RIGHT),
    TOVIK_GL_CONSTANT(GLenum, GL_BACK_LEFT),
    TOVIK_GL_CONSTANT(GLenum, GL_BACK_RIGHT),
    TOVIK_GL_CONSTANT(GLenum, GL_FRONT),
    TOVIK_GL_CONSTANT(GLenum, GL_BACK),
    TOVIK_GL_CONSTANT(GLenum, GL_LEFT),
    TOVIK_GL_CONSTANT(GLenum, GL_RIGHT),
    TOVIK_GL_CONSTANT(GLenum, GL_FRONT_AND_BACK),
    TOVIK_GL_CONSTANT(GLenum, GL_AUX0),
    TOVIK_GL_CONSTANT(GLenum, GL_AUX1),
    TOVIK_GL_CONSTANT(GLenum, GL_AUX2),
    TOVIK_GL_CONSTANT(GLenum, GL_AUX3),
    TOVIK_GL_CONSTANT(GLenum, GL_NO_ERROR),
    TOVIK_GL_CONSTANT(GLenum, GL_INVALID_ENUM),
    TOVIK_GL_CONSTANT(GLenum, GL_INVALID_VALUE),
    TOVIK_GL_CONSTANT(GLenum, GL_INVALID_OPERATION),
    TOVIK_GL_CONSTANT(GLenum, GL_STACK_OVERFLOW),
    TOVIK_GL_CONSTANT(GLenum, GL_STACK_UNDERFLOW),
    TOVIK_GL_CONSTANT(GLenum, GL_OUT_OF_MEMORY),
    TOVIK_GL_CONSTANT(GLenum, GL_2D),
    TOVIK_GL_CONSTANT(GLenum, GL_3D),
    TOVIK_GL_CONSTANT(GLenum, GL_3D_COLOR),
    TOVIK_GL_CONSTANT(GLenum, GL_3D_COLOR_TEXTURE),
    TOVIK_GL_CONSTANT(GLenum, GL_4D_COLOR_TEXTURE),
    TOVIK_GL_CONSTANT(GLenum, GL_PASS_THROUGH_TOKEN),
    TOVIK_GL_CONSTANT(GLenum, GL_POINT_TOKEN),
    TOVIK_GL_CONSTANT(GLenum, GL_LINE_TOKEN),
    TOVIK_GL_CONSTANT(GLenum, GL_POLYGON_TOKEN),
    TOVIK_GL_CONSTANT(GLenum, GL_BITMAP_TOKEN),
    TOVIK_GL_CONSTANT(GLenum, GL_DRAW_PIXEL_TOKEN),
    TOVIK_GL_CONSTANT(GLenum, GL_COPY_PIXEL_TOKEN),
    TOVIK_GL_CONSTANT(GLenum, GL_LINE_RESET_TOKEN),
    TOVIK_GL_CONSTANT(GLenum, GL_EXP),
    TOVIK_GL_CONSTANT(GLenum, GL_EXP2),
    TOVIK_GL_CONSTANT(GLenum, GL_CW),
    TOVIK_GL_CONSTANT(GLenum, GL_CCW),
    TOVIK_GL_CONSTANT(GLenum, GL_COEFF),
    TOVIK_GL_CONSTANT(GLenum, GL_ORDER),
    TOVIK_GL_CONSTANT(GLenum, GL_DOMAIN),
    TOVIK_GL_CONSTANT(GLenum, GL_CURRENT_COLOR),
    TOVIK_GL_CONSTANT(GLenum, GL_CURRENT_INDEX),
    TOVIK_GL_CONSTANT(GLenum, GL_CURRENT_NORMAL),
    TOVIK_GL_CONSTANT(GLenum, GL_CURRENT_TEXTURE_COORDS),
    TOVIK_GL_CONSTANT(GLenum, GL_CURRENT_RASTER_COLOR),
    TOVIK_GL_CONSTANT(GLenum, GL_CURRENT_RASTER_INDEX),
    TOVIK_GL_CONSTANT(GLenum, GL_CURRENT_RASTER_TEXTURE_COORDS),
    TOVIK_GL_CONSTANT(GLenum, GL_CURRENT_RASTER_POSITION),
    TOVIK_GL_CONSTANT(GLenum, GL_CURRENT_RASTER_POSITION_VALID),
    TOVIK_GL_CONSTANT(GLenum, GL_CURRENT_RASTER_DISTANCE),
    TOVIK_GL_CONSTANT(GLenum, GL_POINT_SMOOTH),
    TOVIK_GL_CONSTANT(GLenum, GL_POINT_SIZE),
    TOVIK_GL_CONSTANT(GLenum, GL_POINT_SIZE_RANGE),
    TOVIK_GL_CONSTANT(GLenum, GL_POINT_SIZE_GRANULARITY),
    TOVIK_GL_CONSTANT(GLenum, GL_LINE_SMOOTH),
    TOVIK_GL_CONSTANT(GLenum, GL_LINE_WIDTH),
    TOVIK_GL_CONSTANT(GLenum, GL_LINE_WIDTH_RANGE),
    TOVIK_GL_CONSTANT(GLenum, GL_LINE_WIDTH_GRANULARITY),
    TOVIK_GL_CONSTANT(GLenum, GL_LINE_STIPPLE),
    TOVIK_GL_CONSTANT(GLenum, GL_LINE_STIPPLE_PATTERN),
    TOVIK_GL_CONSTANT(GLenum, GL_LINE_STIPPLE_REPEAT),
    TOVIK_GL_CONSTANT(GLenum, GL_LIST_MODE),
    TOVIK_GL_CONSTANT(GLenum, GL_MAX_LIST_NESTING),
    TOVIK_GL_CONSTANT(GLenum, GL_LIST_BASE),
    TOVIK_GL_CONSTANT(GLenum, GL_LIST_INDEX),
    TOVIK_GL_CONSTANT(GLenum, GL_POLYGON_MODE),
    TOVIK_GL_CONSTANT(GLenum, GL_POLYGON_SMOOTH),
    TOVIK_GL_CONSTANT(GLenum, GL_POLYGON_STIPPLE),
    TOVIK_GL_CONSTANT(GLenum, GL_EDGE_FLAG),
    TOVIK_GL_CONSTANT(GLenum, GL_CULL_FACE),
    TOVIK_GL_CONSTANT(GLenum, GL_CULL_FACE_MODE),
    TOVIK_GL_CONSTANT(GLenum, GL_FRONT_FACE),
    TOVIK_GL_CONSTANT(GLenum, GL_LIGHTING),
    TOVIK_GL_CONSTANT(GLenum, GL_LIGHT_MODEL_LOCAL_VIEWER),
    TOVIK_GL_CONSTANT(GLenum, GL_LIGHT_MODEL_TWO_SIDE),
    TOVIK_GL_CONSTANT(GLenum, GL_LIGHT_MODEL_AMBIENT),
    TOVIK_GL_CONSTANT(GLenum, GL_SHADE_MODEL),
    TOVIK_GL_CONSTANT(GLenum, GL_COLOR_MATERIAL_FACE),
    TOVIK_GL_CONSTANT(GLenum, GL_COLOR_MATERIAL_PARAMETER),
    TOVIK_GL_CONSTANT(GLenum, GL_COLOR_MATERIAL),
    TOVIK_GL_CONSTANT(GLenum, GL_FOG),
    TOVIK_GL_CONSTANT(GLenum, GL_FOG_INDEX),
    TOVIK_GL_CONSTANT(GLenum, GL_FOG_DENSITY),
    TOVIK_GL_CONSTANT(GLenum, GL_FOG_START),
    TOVIK_GL_CONSTANT(GLenum, GL_FOG_END),
    TOVIK_GL_CONSTANT(GLenum, GL_FOG_MODE),
    TOVIK_GL_CONSTANT(GLenum, GL_FOG_COLOR),
    TOVIK_GL_CONSTANT(GLenum, GL_DEPTH_RANGE),
    TOVIK_GL_CONSTANT(GLenum, GL_DEPTH_TEST),
    TOVIK_GL_CONSTANT(GLenum, GL_DEPTH_WRITEMASK),
    TOVIK_GL_CONSTANT(GLenum, GL_DEPTH_CLEAR_VALUE),
    TOVIK_GL_CONSTANT(GLenum, GL_DEPTH_FUNC),
    TOVIK_GL_CONSTANT(GLenum, GL_ACCUM_CLEAR_VALUE),
    TOVIK_GL_CONSTANT(GLenum, GL_STENCIL_TEST),
    TOVIK_GL_CONSTANT(GLenum, GL_STENCIL_CLEAR_VALUE),
    TOVIK_GL_CONSTANT(GLenum, GL_STENCIL_FUNC),
    TOVIK_GL_CONSTANT(GLenum, GL_STENCIL_VALUE_MASK),
    TOVIK_GL_CONSTANT(GLenum, GL_STENCIL_FAIL),
    TOVIK_GL_CONSTANT(GLenum, GL_STENCIL_PASS_DEPTH_FAIL),
    TOVIK_GL_CONSTANT(GLenum, GL_STENCIL_PASS_DEPTH_PASS),
    TOVIK_GL_CONSTANT(GLenum, GL_STENCIL_REF),
    TOVIK_GL_CONSTANT(GLenum, GL_STENCIL_WRITEMASK),
    TOVIK_GL_CONSTANT(GLenum, GL_MATRIX_MODE),
    TOVIK_GL_CONSTANT(GLenum, GL_NORMALIZE),
    TOVIK_GL_CONSTANT(GLenum, GL_VIEWPORT),
    TOVIK_GL_CONSTANT(GLenum, GL_MODELVIEW_STACK_DEPTH),
    TOVIK_GL_CONSTANT(GLenum, GL_PROJECTION_STACK_DEPTH),
    TOVIK_GL_CONSTANT(GLenum, GL_TEXTURE_STACK_DEPTH),
    TOVIK_GL_CONSTANT(GLenum, GL_MODELVIEW_MATRIX),
    TOVIK_GL_CONSTANT(GLenum, GL_PROJECTION_MATRIX),
    TOVIK_GL_CONSTANT(GLenum, GL_TEXTURE_MATRIX),
    TOVIK_GL_CONSTANT(GLenum, GL_ATTRIB_STACK_DEPTH),
    TOVIK_GL_CONSTANT(GLenum, GL_CLIENT_ATTRIB_STACK_DEPTH),
    TOVIK_GL_CONSTANT(GLenum, GL_ALPHA_TEST),
    TOVIK_GL_CONSTANT(GLenum, GL_ALPHA_TEST_FUNC),
    TOVIK_GL_CONSTANT(GLenum, GL_ALPHA_TEST_REF),
    TOVIK_GL_CONSTANT(GLenum, GL_DITHER),
    TOVIK_GL_CONSTANT(GLenum, GL_BLEND_DST),
    TOVIK_GL_CONSTANT(GLenum, GL_BLEND_SRC),
    TOVIK_GL_CONSTANT(GLenum, GL_BLEND),
    TOVIK_GL_CONSTANT(GLenum, GL_LOGIC_OP_MODE),
    TOVIK_GL_CONSTANT(GLenum, GL_INDEX_LOGIC_OP),
    TOVIK_GL_CONSTANT(GLenum, GL_COLOR_LOGIC_OP),
    TOVIK_GL_CONSTANT(GLenum, GL_AUX_BUFFERS),
    TOVIK_GL_CONSTANT(GLenum, GL_DRAW_BUFFER),
    TOVIK_GL_CONSTANT(GLenum, GL_READ_BUFFER),
    TOVIK_GL_CONSTANT(GLenum, GL_SCISSOR_BOX),
    TOVIK_GL_CONSTANT(GLenum, GL_SCISSOR_TEST),
    TOVIK_GL_CONSTANT(GLenum, GL_INDEX_CLEAR_VALUE),
    TOVIK_GL_CONSTANT(GLenum, GL_INDEX_WRITEMASK),
    TOVIK_GL_CONSTANT(GLenum, GL_COLOR_CLEAR_VALUE),
    TOVIK_GL_CONSTANT(GLenum, GL_COLOR_WRITEMASK),
    TOVIK_GL_CONSTANT(GLenum, GL_INDEX_MODE),
    TOVIK_GL_CONSTANT(GLenum, GL_RGBA_MODE),
    TOVIK_GL_CONSTANT(GLenum, GL_DOUBLEBUFFER),
    TOVIK_GL_CONSTANT(GLenum, GL_STEREO),
    TOVIK_GL_CONSTANT(GLenum, GL_RENDER_MODE),
    TOVIK_GL_CONSTANT(GLenum, GL_PERSPECTIVE_CORRECTION_HINT),
    TOVIK_GL_CONSTANT(GLenum, GL_POINT_SMOOTH_HINT),
    TOVIK_GL_CONSTANT(GLenum, GL_LINE_SMOOTH_HINT),
    TOVIK_GL_CONSTANT(GLenum, GL_POLYGON_SMOOTH_HINT),
    TOVIK_GL_CONSTANT(GLenum, GL_FOG_HINT),
    TOVIK_GL_CONSTANT(GLenum, GL_TEXTURE_GEN_S),
    TOVIK_GL_CONSTANT(GLenum, GL_TEXTURE_GEN_T),
    TOVIK_GL_CONSTANT(GLenum, GL_TEXTURE_GEN_R),
    TOVIK_GL_CONSTANT(GLenum, GL_TEXTURE_GEN_Q),
    TOVIK_GL_CONSTANT(GLenum, GL_PIXEL_MAP_I_TO_I),
    TOVIK_GL_CONSTANT(GLenum, GL_PIXEL_MAP_S_TO_S),
    TOVIK_GL_CONSTANT(GLenum, GL_PIXEL_MAP_I_TO_R),
    TOVIK_GL_CONSTANT(GLenum, GL_PIXEL_MAP_I_TO_G),
    TOVIK_GL_CONSTANT(GLenum, GL_PIXEL_MAP_I_TO_B),
    TOVIK_GL_CONSTANT(GLenum, GL_PIXEL_MAP_I_TO_A),
    TOVIK_GL_CONSTANT(GLenum, GL_PIXEL_MAP_R_TO_R),
    TOVIK_GL_CONSTANT(GLenum, GL_PIXEL_MAP_G_TO_G),
    TOVIK_GL_CONSTANT(GLenum, GL_PIXEL_MAP_B_TO_B),
    TOVIK_GL_CONSTANT(GLenum, GL_PIXEL_MAP_A_TO_A),
    TOVIK_GL_CONSTANT(GLenum, GL_PIXEL_MAP_I_TO_I_SIZE),
    TOVIK_GL_CONSTANT(GLenum, GL_PIXEL_MAP_S_TO_S_SIZE),
    TOVIK_GL_CONSTANT(GLenum, GL_PIXEL_MAP_I_TO_R_SIZE),
    TOVIK_GL_CONSTANT(GLenum, GL_PIXEL_MAP_I_TO_G_SIZE),
    TOVIK_GL_CONSTANT(GLenum, GL_PIXEL_MAP_I_TO_B_SIZE),
    TOVIK_GL_CONSTANT(GLenum, GL_PIXEL_MAP_I_TO_A_SIZE),
    TOVIK_GL_CONSTANT(GLenum, GL_PIXEL_MAP_R_TO_R_SIZE),
    TOVIK_GL_CONSTANT(GLenum, GL_PIXEL_MAP_G_TO_G_SIZE),
    TOVIK_GL_CONSTANT(GLenum, GL_PIXEL_MAP_B_TO_B_SIZE),
    TOVIK_GL_CONSTANT(GLenum, GL_PIXEL_MAP_A_TO_A_SIZE),
    TOVIK_GL_CONSTANT(GLenum, GL_UNPACK_SWAP_BYTES),
    TOVIK_GL_CONSTANT(GLenum, GL_UNPACK_LSB_FIRST),
    TOVIK_GL_CONSTANT(GLenum, GL_UNPACK_ROW_LENGTH),
    TOVIK_GL_CONSTANT(GLenum, GL_UNPACK_SKIP_ROWS),
    TOVIK_GL_CONSTANT(GLenum, GL_UNPACK_SKIP_PIXELS),
    TOVIK_GL_CONSTANT(GLenum, GL_UNPACK_ALIGNMENT),
    TOVIK_GL_CONSTANT(GLenum, GL_PACK_SWAP_BYTES),
    TOVIK_GL_CONSTANT(GLenum, GL_PACK_LSB_FIRST),
    TOVIK_GL_CONSTANT(GLenum, GL_PACK_ROW_LENGTH),
    TOVIK_GL_CONSTANT(GLenum, GL_PACK_SKIP_ROWS),
    TOVIK_GL_CONSTANT(GLenum, GL_PACK_SKIP_PIXELS),
    TOVIK_GL_CONSTANT(GLenum, GL_PACK_ALIGNMENT),
    TOVIK_GL_CONSTANT(GLenum, GL_MAP_COLOR),
    TOVIK_GL_CONSTANT(GLenum, GL_MAP_STENCIL),
    TOVIK_GL_CONSTANT(GLenum, GL_INDEX_SHIFT),
    TOVIK_GL_CONSTANT(GLenum, GL_INDEX_OFFSET),
    TOVIK_GL_CONSTANT(GLenum, GL_RED_SCALE),
    TOVIK_GL_CONSTANT(GLenum, GL_RED_BIAS),
    TOVIK_GL_CONSTANT(GLenum, GL_ZOOM_X),
    TOVIK_GL_CONSTANT(GLenum, GL_ZOOM_Y),
    TOVIK_GL_CONSTANT(GLenum, GL_GREEN_SCALE),
    TOVIK_GL_CONSTANT(GLenum, GL_GREEN_BIAS),
    TOVIK_GL_CONSTANT(GLenum, GL_BLUE_SCALE),
    TOVIK_GL_CONSTANT(GLenum, GL_BLUE_BIAS),
    TOVIK_GL_CONSTANT(GLenum, GL_ALPHA_SCALE),
    TOVIK_GL_CONSTANT(GLenum, GL_ALPHA_BIAS),
    TOVIK_GL_CONSTANT(GLenum, GL_DEPTH_SCALE),
    TOVIK_GL_CONSTANT(GLenum, GL_DEPTH_BIAS),
    TOVIK_GL_CONSTANT(GLenum, GL_MAX_EVAL_ORDER),
    TOVIK_GL_CONSTANT(GLenum, GL_MAX_LIGHTS),
    TOVIK_GL_CONSTANT(GLenum, GL_MAX_CLIP_PLANES),
    TOVIK_GL_CONSTANT(GLenum, GL_MAX_TEXTURE_SIZE),
    TOVIK_GL_CONSTANT(GLenum, GL_MAX_PIXEL_MAP_TABLE),
    TOVIK_GL_CONSTANT(GLenum, GL_MAX_ATTRIB_STACK_DEPTH),
    TOVIK_GL_CONSTANT(GLenum, GL_MAX_MODELVIEW_STACK_DEPTH),
    TOVIK_GL_CONSTANT(GLenum, GL_MAX_NAME_STACK_DEPTH),
    TOVIK_GL_CONSTANT(GLenum, GL_MAX_PROJECTION_STACK_DEPTH),
    TOVIK_GL_CONSTANT(GLenum, GL_MAX_TEXTURE_STACK_DEPTH),
    TOVIK_GL_CONSTANT(GLenum, GL_MAX_VIEWPORT_DIMS),
    TOVIK_GL_CONSTANT(GLenum, GL_MAX_CLIENT_ATTRIB_STACK_DEPTH),
    TOVIK_GL_CONSTANT(GLenum, GL_SUBPIXEL_BITS),
    TOVIK_GL_CONSTANT(GLenum, GL_INDEX_BITS),
    TOVIK_GL_CONSTANT(GLenum, GL_RED_BITS),
    TOVIK_GL_CONSTANT(GLenum, GL_GREEN_BITS),
    TOVIK_GL_CONSTANT(GLenum, GL_BLUE_BITS),
    TOVIK_GL_CONSTANT(GLenum, GL_ALPHA_BITS),
    TOVIK_GL_CONSTANT(GLenum, GL_DEPTH_BITS),
    TOVIK_GL_CONSTANT(GLenum, GL_STENCIL_BITS),
    TOVIK_GL_CONSTANT(GLenum, GL_ACCUM_RED_BITS),
    TOVIK_GL_CONSTANT(GLenum, GL_ACCUM_GREEN_BITS),
    TOVIK_GL_CONSTANT(GLenum, GL_ACCUM_BLUE_BITS),
    TOVIK_GL_CONSTANT(GLenum, GL_ACCUM_ALPHA_BITS),
    TOVIK_GL_CONSTANT(GLenum, GL_NAME_STACK_DEPTH),
    TOVIK_GL_CONSTANT(GLenum, GL_AUTO_NORMAL),
    TOVIK_GL_CONSTANT(GLenum, GL_MAP1_COLOR_4),
    TOVIK_GL_CONSTANT(GLenum, GL_MAP1_INDEX),
    TOVIK_GL_CONSTANT(GLenum, GL_MAP1_NORMAL),
    TOVIK_GL_CONSTANT(GLenum, GL_MAP1_TEXTURE_COORD_1),
    TOVIK_GL_CONSTANT(GLenum, GL_MAP1_TEXTURE_COORD_2),
    TOVIK_GL_CONSTANT(GLenum, GL_MAP1_TEXTURE_COORD_3),
    TOVIK_GL_CONSTANT(GLenum, GL_MAP1_TEXTURE_COORD_4),
    TOVIK_GL_CONSTANT(GLenum, GL_MAP1_VERTEX_3),
    TOVIK_GL_CONSTANT(GLenum, GL_MAP1_VERTEX_4),
    TOVIK_GL_CONSTANT(GLenum, GL_MAP2_COLOR_4),
    TOVIK_GL_CONSTANT(GLenum, GL_MAP2_INDEX),
    TOVIK_GL_CONSTANT(GLenum, GL_MAP2_NORMAL),
    TOVIK_GL_CONSTANT(GLenum, GL_MAP2_TEXTURE_COORD_1),
    TOVIK_GL_CONSTANT(GLenum, GL_MAP2_TEXTURE_COORD_2),
    TOVIK_GL_CONSTANT(GLenum, GL_MAP2_TEXTURE_COORD_3),
    TOVIK_GL_CONSTANT(GLenum, GL_MAP2_TEXTURE_COORD_4),
    TOVIK_GL_CONSTANT(GLenum, GL_MAP2_VERTEX_3),
    TOVIK_GL_CONSTANT(GLenum, GL_MAP2_VERTEX_4),
    TOVIK_GL_CONSTANT(GLenum, GL_MAP1_GRID_DOMAIN),
    TOVIK_GL_CONSTANT(GLenum, GL_MAP1_GRID_SEGMENTS),
    TOVIK_GL_CONSTANT(GLenum, GL_MAP2_GRID_DOMAIN),
    TOVIK_GL_CONSTANT(GLenum, GL_MAP2_GRID_SEGMENTS),
    TOVIK_GL_CONSTANT(GLenum, GL_TEXTURE_1D),
    TOVIK_GL_CONSTANT(GLenum, GL_TEXTURE_2D),
    TOVIK_GL_CONSTANT(GLenum, GL_FEEDBACK_BUFFER_POINTER),
    TOVIK_GL_CONSTANT(GLenum, GL_FEEDBACK_BUFFER_SIZE),
    TOVIK_GL_CONSTANT(GLenum, GL_FEEDBACK_BUFFER_TYPE),
    TOVIK_GL_CONSTANT(GLenum, GL_SELECTION_BUFFER_POINTER),
    TOVIK_GL_CONSTANT(GLenum, GL_SELECTION_BUFFER_SIZE),
    TOVIK_GL_CONSTANT(GLenum, GL_TEXTURE_WIDTH),
    TOVIK_GL_CONSTANT(GLenum, GL_TEXTURE_HEIGHT),
    TOVIK_GL_CONSTANT(GLenum, GL_TEXTURE_INTERNAL_FORMAT),
    TOVIK_GL_CONSTANT(GLenum, GL_TEXTURE_BORDER_COLOR),
    TOVIK_GL_CONSTANT(GLenum, GL_TEXTURE_BORDER),
    TOVIK_GL_CONSTANT(GLenum, GL_DONT_CARE),
    TOVIK_GL_CONSTANT(GLenum, GL_FASTEST),
    TOVIK_GL_CONSTANT(GLenum, GL_NICEST),
    TOVIK_GL_CONSTANT(GLenum, GL_LIGHT0),
    TOVIK_GL_CONSTANT(GLenum, GL_LIGHT1),
    TOVIK_GL_CONSTANT(GLenum, GL_LIGHT2),
    TOVIK_GL_CONSTANT(GLenum, GL_LIGHT3),
    TOVIK_GL_CONSTANT(GLenum, GL_LIGHT4),
    TOVIK_GL_CONSTANT(GLenum, GL_LIGHT5),
    TOVIK_GL_CONSTANT(GLenum, GL_LIGHT6),
    TOVIK_GL_CONSTANT(GLenum, GL_LIGHT7),
    TOVIK_GL_CONSTANT(GLenum, GL_AMBIENT),
    TOVIK_GL_CONSTANT(GLenum, GL_DIFFUSE),
    TOVIK_GL_CONSTANT(GLenum, GL_SPECULAR),
    TOVIK_GL_CONSTANT(GLenum, GL_POSITION),
    TOVIK_GL_CONSTANT(GLenum, GL_SPOT_DIRECTION),
    TOVIK_GL_CONSTANT(GLenum, GL_SPOT_EXPONENT),
    TOVIK_GL_CONSTANT(GLenum, GL_SPOT_CUTOFF),
    TOVIK_GL_CONSTANT(GLenum, GL_CONSTANT_ATTENUATION),
    TOVIK_GL_CONSTANT(GLenum, GL_LINEAR_ATTENUATION),
    TOVIK_GL_CONSTANT(GLenum, GL_QUADRATIC_ATTENUATION),
    TOVIK_GL_CONSTANT(GLenum, GL_COMPILE),
    TOVIK_GL_CONSTANT(GLenum, GL_COMPILE_AND_EXECUTE),
    TOVIK_GL_CONSTANT(GLenum, GL_CLEAR),
    TOVIK_GL_CONSTANT(GLenum, GL_AND),
    TOVIK_GL_CONSTANT(GLenum, GL_AND_REVERSE),
    TOVIK_GL_CONSTANT(GLenum, GL_COPY),
    TOVIK_GL_CONSTANT(GLenum, GL_AND_INVERTED),
    TOVIK_GL_CONSTANT(GLenum, GL_NOOP),
    TOVIK_GL_CONSTANT(GLenum, GL_XOR),
    TOVIK_GL_CONSTANT(GLenum, GL_OR),
    TOVIK_GL_CONSTANT(GLenum, GL_NOR),
    TOVIK_GL_CONSTANT(GLenum, GL_EQUIV),
    TOVIK_GL_CONSTANT(GLenum, GL_INVERT),
    TOVIK_GL_CONSTANT(GLenum, GL_OR_REVERSE),
    TOVIK_GL_CONSTANT(GLenum, GL_COPY_INVERTED),
    TOVIK_GL_CONSTANT(GLenum, GL_OR_INVERTED),
    TOVIK_GL_CONSTANT(GLenum, GL_NAND),
    TOVIK_GL_CONSTANT(GLenum, GL_SET),
    TOVIK_GL_CONSTANT(GLenum, GL_EMISSION),
    TOVIK_GL_CONSTANT(GLenum, GL_SHININESS),
    TOVIK_GL_CONSTANT(GLenum, GL_AMBIENT_AND_DIFFUSE),
    TOVIK_GL_CONSTANT(GLenum, GL_COLOR_INDEXES),
    TOVIK_GL_CONSTANT(GLenum, GL_MODELVIEW),
    TOVIK_GL_CONSTANT(GLenum, GL_PROJECTION),
    TOVIK_GL_CONSTANT(GLenum, GL_TEXTURE),
    TOVIK_GL_CONSTANT(GLenum, GL_COLOR),
    TOVIK_GL_CONSTANT(GLenum, GL_DEPTH),
    TOVIK_GL_CONSTANT(GLenum, GL_STENCIL),
    TOVIK_GL_CONSTANT(GLenum, GL_COLOR_INDEX),
    TOVIK_GL_CONSTANT(GLenum, GL_STENCIL_INDEX),
    TOVIK_GL_CONSTANT(GLenum, GL_DEPTH_COMPONENT),
    TOVIK_GL_CONSTANT(GLenum, GL_RED),
    TOVIK_GL_CONSTANT(GLenum, GL_GREEN),
    TOVIK_GL_CONSTANT(GLenum, GL_BLUE),
    TOVIK_GL_CONSTANT(GLenum, GL_ALPHA),
    TOVIK_GL_CONSTANT(GLenum, GL_RGB),
    TOVIK_GL_CONSTANT(GLenum, GL_RGBA),
    TOVIK_GL_CONSTANT(GLenum, GL_LUMINANCE),
    TOVIK_GL_CONSTANT(GLenum, GL_LUMINANCE_ALPHA),
    TOVIK_GL_CONSTANT(GLenum, GL_BITMAP),
    TOVIK_GL_CONSTANT(GLenum, GL_POINT),
    TOVIK_GL_CONSTANT(GLenum, GL_LINE),
    TOVIK_GL_CONSTANT(GLenum, GL_FILL),
    TOVIK_GL_CONSTANT(GLenum, GL_RENDER),
    TOVIK_GL_CONSTANT(GLenum, GL_FEEDBACK),
    TOVIK_GL_CONSTANT(GLenum, GL_SELECT),
    TOVIK_GL_CONSTANT(GLenum, GL_FLAT),
    TOVIK_GL_CONSTANT(GLenum, GL_SMOOTH),
    TOVIK_GL_CONSTANT(GLenum, GL_KEEP),
    TOVIK_GL_CONSTANT(GLenum, GL_REPLACE),
    TOVIK_GL_CONSTANT(GLenum, GL_INCR),
    TOVIK_GL_CONSTANT(GLenum, GL_DECR),
    TOVIK_GL_CONSTANT(GLenum, GL_VENDOR),
    TOVIK_GL_CONSTANT(GLenum, GL_RENDERER),
    TOVIK_GL_CONSTANT(GLenum, GL_VERSION),
    TOVIK_GL_CONSTANT(GLenum, GL_EXTENSIONS),
    TOVIK_GL_CONSTANT(GLenum, GL_S),
    TOVIK_GL_CONSTANT(GLenum, GL_T),
    TOVIK_GL_CONSTANT(GLenum, GL_R),
    TOVIK_GL_CONSTANT(GLenum, GL_Q),
    TOVIK_GL_CONSTANT(GLenum, GL_MODULATE),
    TOVIK_GL_CONSTANT(GLenum, GL_DECAL),
    TOVIK_GL_CONSTANT(GLenum, GL_TEXTURE_ENV_MODE),
    TOVIK_GL_CONSTANT(GLenum, GL_TEXTURE_ENV_COLOR),
    TOVIK_GL_CONSTANT(GLenum, GL_TEXTURE_ENV),
    TOVIK_GL_CONSTANT(GLenum, GL_EYE_LINEAR),
    TOVIK_GL_CONSTANT(GLenum, GL_OBJECT_LINEAR),
    TOVIK_GL_CONSTANT(GLenum, GL_SPHERE_MAP),
    TOVIK_GL_CONSTANT(GLenum, GL_TEXTURE_GEN_MODE),
    TOVIK_GL_CONSTANT(GLenum, GL_OBJECT_PLANE),
    TOVIK_GL_CONSTANT(GLenum, GL_EYE_PLANE),
    TOVIK_GL_CONSTANT(GLenum, GL_NEAREST),
    TOVIK_GL_CONSTANT(GLenum, GL_LINEAR),
    TOVIK_GL_CONSTANT(GLenum, GL_NEAREST_MIPMAP_NEAREST),
    TOVIK_GL_CONSTANT(GLenum, GL_LINEAR_MIPMAP_NEAREST),
    TOVIK_GL_CONSTANT(GLenum, GL_NEAREST_MIPMAP_LINEAR),
    TOVIK_GL_CONSTANT(GLenum, GL_LINEAR_MIPMAP_LINEAR),
    TOVIK_GL_CONSTANT(GLenum, GL_TEXTURE_MAG_FILTER),
    TOVIK_GL_CONSTANT(GLenum, GL_TEXTURE_MIN_FILTER),
    TOVIK_GL_CONSTANT(GLenum, GL_TEXTURE_WRAP_S),
    TOVIK_GL_CONSTANT(GLenum, GL_TEXTURE_WRAP_T),
    TOVIK_GL_CONSTANT(GLenum, GL_CLAMP),
    TOVIK_GL_CONSTANT(GLenum, GL_REPEAT),
    TOVIK_GL_CONSTANT(GLbitfield, GL_CLIENT_PIXEL_STORE_BIT),
    TOVIK_GL_CONSTANT(GLbitfield, GL_CLIENT_VERTEX_ARRAY_BIT),
    TOVIK_GL_CONSTANT(GLenum, GL_CLIENT_ALL_ATTRIB_BITS),
    TOVIK_GL_CONSTANT(GLenum, GL_POLYGON_OFFSET_FACTOR),
    TOVIK_GL_CONSTANT(GLenum, GL_POLYGON_OFFSET_UNITS),
    TOVIK_GL_CONSTANT(GLenum, GL_POLYGON_OFFSET_POINT),
    TOVIK_GL_CONSTANT(GLenum, GL_POLYGON_OFFSET_LINE),
    TOVIK_GL_CONSTANT(GLenum, GL_POLYGON_OFFSET_FILL),
    TOVIK_GL_CONSTANT(GLenum, GL_ALPHA4),
    TOVIK_GL_CONSTANT(GLenum, GL_ALPHA8),
    TOVIK_GL_CONSTANT(GLenum, GL_ALPHA12),
    TOVIK_GL_CONSTANT(GLenum, GL_ALPHA16),
    TOVIK_GL_CONSTANT(GLenum, GL_LUMINANCE4),
    TOVIK_GL_CONSTANT(GLenum, GL_LUMINANCE8),
    TOVIK_GL_CONSTANT(GLenum, GL_LUMINANCE12),
    TOVIK_GL_CONSTANT(GLenum, GL_LUMINANCE16),
    TOVIK_GL_CONSTANT(GLenum, GL_LUMINANCE4_ALPHA4),
    TOVIK_GL_CONSTANT(GLenum, GL_LUMINANCE6_ALPHA2),
    TOVIK_GL_CONSTANT(GLenum, GL_LUMINANCE8_ALPHA8),
    TOVIK_GL_CONSTANT(GLenum, GL_LUMINANCE12_ALPHA4),
    TOVIK_GL_CONSTANT(GLenum, GL_LUMINANCE12_ALPHA12),
    TOVIK_GL_CONSTANT(GLenum, GL_LUMINANCE16_ALPHA16),
    TOVIK_GL_CONSTANT(GLenum, GL_INTENSITY),
    TOVIK_GL_CONSTANT(GLenum, GL_INTENSITY4),
    TOVIK_GL_CONSTANT(GLenum, GL_INTENSITY8),
    TOVIK_GL_CONSTANT(GLenum, GL_INTENSITY12),
    TOVIK_GL_CONSTANT(GLenum, GL_INTENSITY16),
    TOVIK_GL_CONSTANT(GLenum, GL_R3_G3_B2),
    TOVIK_GL_CONSTANT(GLenum, GL_RGB4),
    TOVIK_GL_CONSTANT(GLenum, GL_RGB5),
    TOVIK_GL_CONSTANT(GLenum, GL_RGB8),
    TOVIK_GL_CONSTANT(GLenum, GL_RGB10),
    TOVIK_GL_CONSTANT(GLenum, GL_RGB12),
    TOVIK_GL_CONSTANT(GLenum, GL_RGB16),
    TOVIK_GL_CONSTANT(GLenum, GL_RGBA2),
    TOVIK_GL_CONSTANT(GLenum, GL_RGBA4),
    TOVIK_GL_CONSTANT(GLenum, GL_RGB5_A1),
    TOVIK_GL_CONSTANT(GLenum, GL_RGBA8),
    TOVIK_GL_CONSTANT(GLenum, GL_RGB10_A2),
    TOVIK_GL_CONSTANT(GLenum, GL_RGBA12),
    TOVIK_GL_CONSTANT(GLenum, GL_RGBA16),
    TOVIK_GL_CONSTANT(GLenum, GL_TEXTURE_RED_SIZE),
    TOVIK_GL_CONSTANT(GLenum, GL_TEXTURE_GREEN_SIZE),
    TOVIK_GL_CONSTANT(GLenum, GL_TEXTURE_BLUE_SIZE),
    TOVIK_GL_CONSTANT(GLenum, GL_TEXTURE_ALPHA_SIZE),
    TOVIK_GL_CONSTANT(GLenum, GL_TEXTURE_LUMINANCE_SIZE),
    TOVIK_GL_CONSTANT(GLenum, GL_TEXTURE_INTENSITY_SIZE),
    TOVIK_GL_CONSTANT(GLenum, GL_PROXY_TEXTURE_1D),
    TOVIK_GL_CONSTANT(GLenum, GL_PROXY_TEXTURE_2D),
    TOVIK_GL_CONSTANT(GLenum, GL_TEXTURE_PRIORITY),
    TOVIK_GL_CONSTANT(GLenum, GL_TEXTURE_RESIDENT),
    TOVIK_GL_CONSTANT(GLenum, GL_TEXTURE_BINDING_1D),
    TOVIK_GL_CONSTANT(GLenum, GL_TEXTURE_BINDING_2D),
    TOVIK_GL_CONSTANT(GLenum, GL_VERTEX_ARRAY),
    TOVIK_GL_CONSTANT(GLenum, GL_NORMAL_ARRAY),
    TOVIK_GL_CONSTANT(GLenum, GL_COLOR_ARRAY),
    TOVIK_GL_CONSTANT(GLenum, GL_INDEX_ARRAY),
    TOVIK_GL_CONSTANT(GLenum, GL_TEXTURE_COORD_ARRAY),
    TOVIK_GL_CONSTANT(GLenum, GL_EDGE_FLAG_ARRAY),
    TOVIK_GL_CONSTANT(GLenum, GL_VERTEX_ARRAY_SIZE),
    TOVIK_GL_CONSTANT(GLenum, GL_VERTEX_ARRAY_TYPE),
    TOVIK_GL_CONSTANT(GLenum, GL_VERTEX_ARRAY_STRIDE),
    TOVIK_GL_CONSTANT(GLenum, GL_NORMAL_ARRAY_TYPE),
    TOVIK_GL_CONSTANT(GLenum, GL_NORMAL_ARRAY_STRIDE),
    TOVIK_GL_CONSTANT(GLenum, GL_COLOR_ARRAY_SIZE),
    TOVIK_GL_CONSTANT(GLenum, GL_COLOR_ARRAY_TYPE),
    TOVIK_GL_CONSTANT(GLenum, GL_COLOR_ARRAY_STRIDE),
    TOVIK_GL_CONSTANT(GLenum, GL_INDEX_ARRAY_TYPE),
    TOVIK_GL_CONSTANT(GLenum, GL_INDEX_ARRAY_STRIDE),
    TOVIK_GL_CONSTANT(GLenum, GL_TEXTURE_COORD_ARRAY_SIZE),
    TOVIK_GL_CONSTANT(GLenum, GL_TEXTURE_COORD_ARRAY_TYPE),
    TOVIK_GL_CONSTANT(GLenum, GL_TEXTURE_COORD_ARRAY_STRIDE),
    TOVIK_GL_CONSTANT(GLenum, GL_EDGE_FLAG_ARRAY_STRIDE),
    TOVIK_GL_CONSTANT(GLenum, GL_VERTEX_ARRAY_POINTER),
    TOVIK_GL_CONSTANT(GLenum, GL_NORMAL_ARRAY_POINTER),
    TOVIK_GL_CONSTANT(GLenum, GL_COLOR_ARRAY_POINTER),
    TOVIK_GL_CONSTANT(GLenum, GL_INDEX_ARRAY_POINTER),
    TOVIK_GL_CONSTANT(GLenum, GL_TEXTURE_COORD_ARRAY_POINTER),
    TOVIK_GL_CONSTANT(GLenum, GL_EDGE_FLAG_ARRAY_POINTER),
    TOVIK_GL_CONSTANT(GLenum, GL_V2F),
    TOVIK_GL_CONSTANT(GLenum, GL_V3F),
    TOVIK_GL_CONSTANT(GLenum, GL_C4UB_V2F),
    TOVIK_GL_CONSTANT(GLenum, GL_C4UB_V3F),
    TOVIK_GL_CONSTANT(GLenum, GL_C3F_V3F),
    TOVIK_GL_CONSTANT(GLenum, GL_N3F_V3F),
    TOVIK_GL_CONSTANT(GLenum, GL_C4F_N3F_V3F),
    TOVIK_GL_CONSTANT(GLenum, GL_T2F_V3F),
    TOVIK_GL_CONSTANT(GLenum, GL_T4F_V4F),
    TOVIK_GL_CONSTANT(GLenum, GL_T2F_C4UB_V3F),
    TOVIK_GL_CONSTANT(GLenum, GL_T2F_C3F_V3F),
    TOVIK_GL_CONSTANT(GLenum, GL_T2F_N3F_V3F),
    TOVIK_GL_CONSTANT(GLenum, GL_T2F_C4F_N3F_V3F),
    TOVIK_GL_CONSTANT(GLenum, GL_T4F_C4F_N3F_V4F),
    TOVIK_GL_CONSTANT(GLenum, GL_EXT_vertex_array),
    TOVIK_GL_CONSTANT(GLenum, GL_EXT_bgra),
    TOVIK_GL_CONSTANT(GLenum, GL_EXT_paletted_texture),
    TOVIK_GL_CONSTANT(GLenum, GL_VERTEX_ARRAY_EXT),
    TOVIK_GL_CONSTANT(GLenum, GL_NORMAL_ARRAY_EXT),
    TOVIK_GL_CONSTANT(GLenum, GL_COLOR_ARRAY_EXT),
    TOVIK_GL_CONSTANT(GLenum, GL_INDEX_ARRAY_EXT),
    TOVIK_GL_CONSTANT(GLenum, GL_TEXTURE_COORD_ARRAY_EXT),
    TOVIK_GL_CONSTANT(GLenum, GL_EDGE_FLAG_ARRAY_EXT),
    TOVIK_GL_CONSTANT(GLenum, GL_VERTEX_ARRAY_SIZE_EXT),
    TOVIK_GL_CONSTANT(GLenum, GL_VERTEX_ARRAY_TYPE_EXT),
    TOVIK_GL_CONSTANT(GLenum, GL_VERTEX_ARRAY_STRIDE_EXT),
    TOVIK_GL_CONSTANT(GLenum, GL_VERTEX_ARRAY_COUNT_EXT),
    TOVIK_GL_CONSTANT(GLenum, GL_NORMAL_ARRAY_TYPE_EXT),
    TOVIK_GL_CONSTANT(GLenum, GL_NORMAL_ARRAY_STRIDE_EXT),
    TOVIK_GL_CONSTANT(GLenum, GL_NORMAL_ARRAY_COUNT_EXT),
    TOVIK_GL_CONSTANT(GLenum, GL_COLOR_ARRAY_SIZE_EXT),
    TOVIK_GL_CONSTANT(GLenum, GL_COLOR_ARRAY_TYPE_EXT),
    TOVIK_GL_CONSTANT(GLenum, GL_COLOR_ARRAY_STRIDE_EXT),
    TOVIK_GL_CONSTANT(GLenum, GL_COLOR_ARRAY_COUNT_EXT),
    TOVIK_GL_CONSTANT(GLenum, GL_INDEX_ARRAY_TYPE_EXT),
    TOVIK_GL_CONSTANT(GLenum, GL_INDEX_ARRAY_STRIDE_EXT),
    TOVIK_GL_CONSTANT(GLenum, GL_INDEX_ARRAY_COUNT_EXT),
    TOVIK_GL_CONSTANT(GLenum, GL_TEXTURE_COORD_ARRAY_SIZE_EXT),
    TOVIK_GL_CONSTANT(GLenum, GL_TEXTURE_COORD_ARRAY_TYPE_EXT),
    TOVIK_GL_CONSTANT(GLenum, GL_TEXTURE_COORD_ARRAY_STRIDE_EXT),
    TOVIK_GL_CONSTANT(GLenum, GL_TEXTURE_COORD_ARRAY_COUNT_EXT),
    TOVIK_GL_CONSTANT(GLenum, GL_EDGE_FLAG_ARRAY_STRIDE_EXT),
    TOVIK_GL_CONSTANT(GLenum, GL_EDGE_FLAG_ARRAY_COUNT_EXT),
    TOVIK_GL_CONSTANT(GLenum, GL_VERTEX_ARRAY_POINTER_EXT),
    TOVIK_GL_CONSTANT(GLenum, GL_NORMAL_ARRAY_POINTER_EXT),
    TOVIK_GL_CONSTANT(GLenum, GL_COLOR_ARRAY_POINTER_EXT),
    TOVIK_GL_CONSTANT(GLenum, GL_INDEX_ARRAY_POINTER_EXT),
    TOVIK_GL_CONSTANT(GLenum, GL_TEXTURE_COORD_ARRAY_POINTER_EXT),
    TOVIK_GL_CONSTANT(GLenum, GL_EDGE_FLAG_ARRAY_POINTER_EXT),
    TOVIK_GL_CONSTANT(GLenum, GL_BGR_EXT),
    TOVIK_GL_CONSTANT(GLenum, GL_BGRA_EXT),
    TOVIK_GL_CONSTANT(GLenum, GL_COLOR_INDEX1_EXT),
    TOVIK_GL_CONSTANT(GLenum, GL_COLOR_INDEX2_EXT),
    TOVIK_GL_CONSTANT(GLenum, GL_COLOR_INDEX4_EXT),
    TOVIK_GL_CONSTANT(GLenum, GL_COLOR_INDEX8_EXT),
    TOVIK_GL_CONSTANT(GLenum, GL_COLOR_INDEX12_EXT),
    TOVIK_GL_CONSTANT(GLenum, GL_COLOR_INDEX16_EXT),
    TOVIK_GL_CONSTANT(GLenum, GL_LOGIC_OP),
    TOVIK_GL_CONSTANT(GLenum, GL_TEXTURE_COMPONENTS),
};
#undef TOVIK_GL_CONSTANT

} // namespace

void RegisterOpenGLScriptAPI(asIScriptEngine* engine, const char* libraryOptions) {
    // A null engine is ignored. For any other the steps below depend on their order, because
    // declarations are parsed as they are registered: "const GLenum GL_LINES" is understood only
    // once GLenum exists, and the functions use the same typedefs. The last four functions also
    // name array<GLfloat> and array<GLint>, so the script array type has to be registered with the
    // engine before this function is called.
    if (!engine)
        return;
    // Each OpenGL type is paired with a script primitive of the same size and kind. Native calls
    // pass the arguments on without converting them, so a wrong width here would hand OpenGL wrong
    // values. GLboolean is an 8-bit number to scripts and not a bool, which is why results such as
    // that of glIsEnabled are compared with GL_TRUE or GL_FALSE.
    constexpr const char* kTypes[][2] = {
        {"GLenum", "uint"},     {"GLboolean", "uint8"}, {"GLbitfield", "uint"},
        {"GLbyte", "int8"},     {"GLshort", "int16"},   {"GLint", "int"},
        {"GLsizei", "int"},     {"GLubyte", "uint8"},   {"GLushort", "uint16"},
        {"GLuint", "uint"},     {"GLfloat", "float"},   {"GLclampf", "float"},
        {"GLdouble", "double"}, {"GLclampd", "double"},
    };
    for (const auto& type : kTypes)
        engine->RegisterTypedef(type[0], type[1]);
    // The loop variable has to be a reference: the address registered must be that of the table
    // entry, and a copy would be gone after each turn. RegisterGlobalProperty takes a pointer to
    // non-const data, hence the cast. The const in every declaration keeps scripts from writing
    // through it to the constant table.
    for (const SGlScriptConstant& constant : kGlScriptConstants)
        engine->RegisterGlobalProperty(constant.declaration, const_cast<GLenum*>(&constant.value));
    // Without the listener, what scripts had made in a context would stay charged after the
    // context is gone, and nothing could delete it any more.
    Platform::Gl::AddContextEndedListener(ForgetContextObjects);
    // OpenGL's entry points are native functions; a library without native calls gets none.
    if (UsesGenericCalls(libraryOptions ? libraryOptions : asGetLibraryOptions()))
        return;

    // One row for each function that scripts can call: the text that the engine parses, and the
    // native function behind it.
    struct SGlScriptFunction {
        const char* declaration;
        // Filled in with asFUNCTION, which wraps a plain function pointer. That suits both the
        // static Call members and the free functions in this table.
        asSFuncPtr function;
    };
// For entry points that need no check of their own: the function registered is the Call that
// SGlScriptEntry makes for that table member. The compiler does not compare the declaration text
// with the member's C++ types, so the two have to be kept in step by hand. With a GLfloat written
// where the member takes a GLdouble, the code would still compile and the call would pass wrong
// values.
#define TOVIK_GL_SCRIPT_FUNCTION(declaration, name)                                                \
    { declaration, asFUNCTION(SGlScriptEntry<&SGlFunctions::name>::Call) }
// For functions defined above, which check their arguments or charge memory before they turn to
// OpenGL. Registering such an entry point with the plain macro would still compile, but would
// bypass its check or its charge.
#define TOVIK_GL_GUARDED_FUNCTION(declaration, function)                                           \
    { declaration, asFUNCTION(function) }
    // The rows made with the two macros take and return plain numbers only, so no row lets a
    // script hand OpenGL an address. Vectors are taken by the last four rows, as script arrays
    // whose length CallGlVector checks. An entry point that makes OpenGL keep memory or read
    // client memory belongs in a guarded row, as with glGenLists and glDrawArrays.
    const SGlScriptFunction functions[] = {
        TOVIK_GL_SCRIPT_FUNCTION("void glAccum (GLenum op, GLfloat value) ", glAccum),
        TOVIK_GL_SCRIPT_FUNCTION("void glAlphaFunc (GLenum func, GLclampf ref) ", glAlphaFunc),
        TOVIK_GL_GUARDED_FUNCTION("void glArrayElement (GLint i) ", ScriptGLArrayElement),
        TOVIK_GL_SCRIPT_FUNCTION("void glBegin (GLenum mode) ", glBegin),
        TOVIK_GL_GUARDED_FUNCTION("void glBindTexture (GLenum target, GLuint texture) ",
                                  ScriptGLBindTexture),
        TOVIK_GL_SCRIPT_FUNCTION("void glBlendFunc (GLenum sfactor, GLenum dfactor) ", glBlendFunc),
        TOVIK_GL_SCRIPT_FUNCTION("void glCallList (GLuint list) ", glCallList),
        TOVIK_GL_SCRIPT_FUNCTION("void glClear (GLbitfield mask) ", glClear),
        TOVIK_GL_SCRIPT_FUNCTION(
            "void glClearAccum (GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha) ",
            glClearAccum),
        TOVIK_GL_SCRIPT_FUNCTION(
            "void glClearColor (GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha) ",
            glClearColor),
        TOVIK_GL_SCRIPT_FUNCTION("void glClearDepth (GLclampd depth) ", glClearDepth),
        TOVIK_GL_SCRIPT_FUNCTION("void glClearIndex (GLfloat c) ", glClearIndex),
        TOVIK_GL_SCRIPT_FUNCTION("void glClearStencil (GLint s) ", glClearStencil),
        TOVIK_GL_SCRIPT_FUNCTION("void glColor3b (GLbyte red, GLbyte green, GLbyte blue) ",
                                 glColor3b),
        TOVIK_GL_SCRIPT_FUNCTION("void glColor3d (GLdouble red, GLdouble green, GLdouble blue) ",
                                 glColor3d),
        TOVIK_GL_SCRIPT_FUNCTION("void glColor3f (GLfloat red, GLfloat green, GLfloat blue) ",
                                 glColor3f),
        TOVIK_GL_SCRIPT_FUNCTION("void glColor3i (GLint red, GLint green, GLint blue) ", glColor3i),
        TOVIK_GL_SCRIPT_FUNCTION("void glColor3s (GLshort red, GLshort green, GLshort blue) ",
                                 glColor3s),
        TOVIK_GL_SCRIPT_FUNCTION("void glColor3ub (GLubyte red, GLubyte green, GLubyte blue) ",
                                 glColor3ub),
        TOVIK_GL_SCRIPT_FUNCTION("void glColor3ui (GLuint red, GLuint green, GLuint blue) ",
                                 glColor3ui),
        TOVIK_GL_SCRIPT_FUNCTION("void glColor3us (GLushort red, GLushort green, GLushort blue) ",
                                 glColor3us),
        TOVIK_GL_SCRIPT_FUNCTION(
            "void glColor4b (GLbyte red, GLbyte green, GLbyte blue, GLbyte alpha) ", glColor4b),
        TOVIK_GL_SCRIPT_FUNCTION(
            "void glColor4d (GLdouble red, GLdouble green, GLdouble blue, GLdouble alpha) ",
            glColor4d),
        TOVIK_GL_SCRIPT_FUNCTION(
            "void glColor4f (GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha) ", glColor4f),
        TOVIK_GL_SCRIPT_FUNCTION(
            "void glColor4i (GLint red, GLint green, GLint blue, GLint alpha) ", glColor4i),
        TOVIK_GL_SCRIPT_FUNCTION(
            "void glColor4s (GLshort red, GLshort green, GLshort blue, GLshort alpha) ", glColor4s),
        TOVIK_GL_SCRIPT_FUNCTION(
            "void glColor4ub (GLubyte red, GLubyte green, GLubyte blue, GLubyte alpha) ",
            glColor4ub),
        TOVIK_GL_SCRIPT_FUNCTION(
            "void glColor4ui (GLuint red, GLuint green, GLuint blue, GLuint alpha) ", glColor4ui),
        TOVIK_GL_SCRIPT_FUNCTION(
            "void glColor4us (GLushort red, GLushort green, GLushort blue, GLushort alpha) ",
            glColor4us),
        TOVIK_GL_SCRIPT_FUNCTION(
            "void glColorMask (GLboolean red, GLboolean green, GLboolean blue, GLboolean alpha) ",
            glColorMask),
        TOVIK_GL_SCRIPT_FUNCTION("void glColorMaterial (GLenum face, GLenum mode) ",
                                 glColorMaterial),
        TOVIK_GL_SCRIPT_FUNCTION(
            "void glCopyPixels (GLint x, GLint y, GLsizei width, GLsizei height, GLenum type) ",
            glCopyPixels),
        TOVIK_GL_GUARDED_FUNCTION("void glCopyTexImage1D (GLenum target, GLint level, GLenum "
                                  "internalformat, GLint x, GLint y, GLsizei width, GLint border) ",
                                  ScriptGLCopyTexImage1D),
        TOVIK_GL_GUARDED_FUNCTION(
            "void glCopyTexImage2D (GLenum target, GLint level, GLenum internalformat, GLint x, "
            "GLint y, GLsizei width, GLsizei height, GLint border) ",
            ScriptGLCopyTexImage2D),
        TOVIK_GL_SCRIPT_FUNCTION("void glCopyTexSubImage1D (GLenum target, GLint level, GLint "
                                 "xoffset, GLint x, GLint y, GLsizei width) ",
                                 glCopyTexSubImage1D),
        TOVIK_GL_SCRIPT_FUNCTION(
            "void glCopyTexSubImage2D (GLenum target, GLint level, GLint xoffset, GLint yoffset, "
            "GLint x, GLint y, GLsizei width, GLsizei height) ",
            glCopyTexSubImage2D),
        TOVIK_GL_SCRIPT_FUNCTION("void glCullFace (GLenum mode) ", glCullFace),
        TOVIK_GL_GUARDED_FUNCTION("void glDeleteLists (GLuint list, GLsizei range) ",
                                  ScriptGLDeleteLists),
        TOVIK_GL_SCRIPT_FUNCTION("void glDepthFunc (GLenum func) ", glDepthFunc),
        TOVIK_GL_SCRIPT_FUNCTION("void glDepthMask (GLboolean flag) ", glDepthMask),
        TOVIK_GL_SCRIPT_FUNCTION("void glDepthRange (GLclampd near_val, GLclampd far_val) ",
                                 glDepthRange),
        TOVIK_GL_SCRIPT_FUNCTION("void glDisable (GLenum cap) ", glDisable),
        TOVIK_GL_SCRIPT_FUNCTION("void glDisableClientState (GLenum cap) ", glDisableClientState),
        TOVIK_GL_GUARDED_FUNCTION("void glDrawArrays (GLenum mode, GLint first, GLsizei count) ",
                                  ScriptGLDrawArrays),
        TOVIK_GL_SCRIPT_FUNCTION("void glDrawBuffer (GLenum mode) ", glDrawBuffer),
        TOVIK_GL_SCRIPT_FUNCTION("void glEdgeFlag (GLboolean flag) ", glEdgeFlag),
        TOVIK_GL_SCRIPT_FUNCTION("void glEnable (GLenum cap) ", glEnable),
        TOVIK_GL_SCRIPT_FUNCTION("void glEnableClientState (GLenum cap) ", glEnableClientState),
        TOVIK_GL_SCRIPT_FUNCTION("void glEnd (void) ", glEnd),
        TOVIK_GL_GUARDED_FUNCTION("void glEndList (void) ", ScriptGLEndList),
        TOVIK_GL_SCRIPT_FUNCTION("void glEvalCoord1d (GLdouble u) ", glEvalCoord1d),
        TOVIK_GL_SCRIPT_FUNCTION("void glEvalCoord1f (GLfloat u) ", glEvalCoord1f),
        TOVIK_GL_SCRIPT_FUNCTION("void glEvalCoord2d (GLdouble u, GLdouble v) ", glEvalCoord2d),
        TOVIK_GL_SCRIPT_FUNCTION("void glEvalCoord2f (GLfloat u, GLfloat v) ", glEvalCoord2f),
        TOVIK_GL_SCRIPT_FUNCTION("void glEvalMesh1 (GLenum mode, GLint i1, GLint i2) ",
                                 glEvalMesh1),
        TOVIK_GL_SCRIPT_FUNCTION(
            "void glEvalMesh2 (GLenum mode, GLint i1, GLint i2, GLint j1, GLint j2) ", glEvalMesh2),
        TOVIK_GL_SCRIPT_FUNCTION("void glEvalPoint1 (GLint i) ", glEvalPoint1),
        TOVIK_GL_SCRIPT_FUNCTION("void glEvalPoint2 (GLint i, GLint j) ", glEvalPoint2),
        TOVIK_GL_SCRIPT_FUNCTION("void glFinish (void) ", glFinish),
        TOVIK_GL_SCRIPT_FUNCTION("void glFlush (void) ", glFlush),
        TOVIK_GL_SCRIPT_FUNCTION("void glFogf (GLenum pname, GLfloat param) ", glFogf),
        TOVIK_GL_SCRIPT_FUNCTION("void glFogi (GLenum pname, GLint param) ", glFogi),
        TOVIK_GL_SCRIPT_FUNCTION("void glFrontFace (GLenum mode) ", glFrontFace),
        TOVIK_GL_SCRIPT_FUNCTION("void glFrustum (GLdouble left, GLdouble right, GLdouble bottom, "
                                 "GLdouble top, GLdouble near_val, GLdouble far_val) ",
                                 glFrustum),
        TOVIK_GL_GUARDED_FUNCTION("GLuint glGenLists (GLsizei range) ", ScriptGLGenLists),
        TOVIK_GL_SCRIPT_FUNCTION("GLenum glGetError (void) ", glGetError),
        TOVIK_GL_SCRIPT_FUNCTION("void glHint (GLenum target, GLenum mode) ", glHint),
        TOVIK_GL_SCRIPT_FUNCTION("void glIndexMask (GLuint mask) ", glIndexMask),
        TOVIK_GL_SCRIPT_FUNCTION("void glIndexd (GLdouble c) ", glIndexd),
        TOVIK_GL_SCRIPT_FUNCTION("void glIndexf (GLfloat c) ", glIndexf),
        TOVIK_GL_SCRIPT_FUNCTION("void glIndexi (GLint c) ", glIndexi),
        TOVIK_GL_SCRIPT_FUNCTION("void glIndexs (GLshort c) ", glIndexs),
        TOVIK_GL_SCRIPT_FUNCTION("void glIndexub (GLubyte c) ", glIndexub),
        TOVIK_GL_SCRIPT_FUNCTION("void glInitNames (void) ", glInitNames),
        TOVIK_GL_SCRIPT_FUNCTION("GLboolean glIsEnabled (GLenum cap) ", glIsEnabled),
        TOVIK_GL_SCRIPT_FUNCTION("GLboolean glIsList (GLuint list) ", glIsList),
        TOVIK_GL_SCRIPT_FUNCTION("GLboolean glIsTexture (GLuint texture) ", glIsTexture),
        TOVIK_GL_SCRIPT_FUNCTION("void glLightModelf (GLenum pname, GLfloat param) ",
                                 glLightModelf),
        TOVIK_GL_SCRIPT_FUNCTION("void glLightModeli (GLenum pname, GLint param) ", glLightModeli),
        TOVIK_GL_SCRIPT_FUNCTION("void glLightf (GLenum light, GLenum pname, GLfloat param) ",
                                 glLightf),
        TOVIK_GL_SCRIPT_FUNCTION("void glLighti (GLenum light, GLenum pname, GLint param) ",
                                 glLighti),
        TOVIK_GL_SCRIPT_FUNCTION("void glLineStipple (GLint factor, GLushort pattern) ",
                                 glLineStipple),
        TOVIK_GL_SCRIPT_FUNCTION("void glLineWidth (GLfloat width) ", glLineWidth),
        TOVIK_GL_SCRIPT_FUNCTION("void glListBase (GLuint base) ", glListBase),
        TOVIK_GL_SCRIPT_FUNCTION("void glLoadIdentity (void) ", glLoadIdentity),
        TOVIK_GL_SCRIPT_FUNCTION("void glLoadName (GLuint name) ", glLoadName),
        TOVIK_GL_SCRIPT_FUNCTION("void glLogicOp (GLenum opcode) ", glLogicOp),
        TOVIK_GL_SCRIPT_FUNCTION("void glMapGrid1d (GLint un, GLdouble u1, GLdouble u2) ",
                                 glMapGrid1d),
        TOVIK_GL_SCRIPT_FUNCTION("void glMapGrid1f (GLint un, GLfloat u1, GLfloat u2) ",
                                 glMapGrid1f),
        TOVIK_GL_SCRIPT_FUNCTION("void glMapGrid2d (GLint un, GLdouble u1, GLdouble u2, GLint vn, "
                                 "GLdouble v1, GLdouble v2) ",
                                 glMapGrid2d),
        TOVIK_GL_SCRIPT_FUNCTION("void glMapGrid2f (GLint un, GLfloat u1, GLfloat u2, GLint vn, "
                                 "GLfloat v1, GLfloat v2) ",
                                 glMapGrid2f),
        TOVIK_GL_SCRIPT_FUNCTION("void glMaterialf (GLenum face, GLenum pname, GLfloat param) ",
                                 glMaterialf),
        TOVIK_GL_SCRIPT_FUNCTION("void glMateriali (GLenum face, GLenum pname, GLint param) ",
                                 glMateriali),
        TOVIK_GL_SCRIPT_FUNCTION("void glMatrixMode (GLenum mode) ", glMatrixMode),
        TOVIK_GL_GUARDED_FUNCTION("void glNewList (GLuint list, GLenum mode) ", ScriptGLNewList),
        TOVIK_GL_SCRIPT_FUNCTION("void glNormal3b (GLbyte nx, GLbyte ny, GLbyte nz) ", glNormal3b),
        TOVIK_GL_SCRIPT_FUNCTION("void glNormal3d (GLdouble nx, GLdouble ny, GLdouble nz) ",
                                 glNormal3d),
        TOVIK_GL_SCRIPT_FUNCTION("void glNormal3f (GLfloat nx, GLfloat ny, GLfloat nz) ",
                                 glNormal3f),
        TOVIK_GL_SCRIPT_FUNCTION("void glNormal3i (GLint nx, GLint ny, GLint nz) ", glNormal3i),
        TOVIK_GL_SCRIPT_FUNCTION("void glNormal3s (GLshort nx, GLshort ny, GLshort nz) ",
                                 glNormal3s),
        TOVIK_GL_SCRIPT_FUNCTION("void glOrtho (GLdouble left, GLdouble right, GLdouble bottom, "
                                 "GLdouble top, GLdouble near_val, GLdouble far_val) ",
                                 glOrtho),
        TOVIK_GL_SCRIPT_FUNCTION("void glPassThrough (GLfloat token) ", glPassThrough),
        TOVIK_GL_SCRIPT_FUNCTION("void glPixelStoref (GLenum pname, GLfloat param) ",
                                 glPixelStoref),
        TOVIK_GL_SCRIPT_FUNCTION("void glPixelStorei (GLenum pname, GLint param) ", glPixelStorei),
        TOVIK_GL_SCRIPT_FUNCTION("void glPixelTransferf (GLenum pname, GLfloat param) ",
                                 glPixelTransferf),
        TOVIK_GL_SCRIPT_FUNCTION("void glPixelTransferi (GLenum pname, GLint param) ",
                                 glPixelTransferi),
        TOVIK_GL_SCRIPT_FUNCTION("void glPixelZoom (GLfloat xfactor, GLfloat yfactor) ",
                                 glPixelZoom),
        TOVIK_GL_SCRIPT_FUNCTION("void glPointSize (GLfloat size) ", glPointSize),
        TOVIK_GL_SCRIPT_FUNCTION("void glPolygonMode (GLenum face, GLenum mode) ", glPolygonMode),
        TOVIK_GL_SCRIPT_FUNCTION("void glPolygonOffset (GLfloat factor, GLfloat units) ",
                                 glPolygonOffset),
        TOVIK_GL_SCRIPT_FUNCTION("void glPopAttrib (void) ", glPopAttrib),
        TOVIK_GL_SCRIPT_FUNCTION("void glPopClientAttrib (void) ", glPopClientAttrib),
        TOVIK_GL_SCRIPT_FUNCTION("void glPopMatrix (void) ", glPopMatrix),
        TOVIK_GL_SCRIPT_FUNCTION("void glPopName (void) ", glPopName),
        TOVIK_GL_SCRIPT_FUNCTION("void glPushAttrib (GLbitfield mask) ", glPushAttrib),
        TOVIK_GL_SCRIPT_FUNCTION("void glPushClientAttrib (GLbitfield mask) ", glPushClientAttrib),
        TOVIK_GL_SCRIPT_FUNCTION("void glPushMatrix (void) ", glPushMatrix),
        TOVIK_GL_SCRIPT_FUNCTION("void glPushName (GLuint name) ", glPushName),
        TOVIK_GL_SCRIPT_FUNCTION("void glRasterPos2d (GLdouble x, GLdouble y) ", glRasterPos2d),
        TOVIK_GL_SCRIPT_FUNCTION("void glRasterPos2f (GLfloat x, GLfloat y) ", glRasterPos2f),
        TOVIK_GL_SCRIPT_FUNCTION("void glRasterPos2i (GLint x, GLint y) ", glRasterPos2i),
        TOVIK_GL_SCRIPT_FUNCTION("void glRasterPos2s (GLshort x, GLshort y) ", glRasterPos2s),
        TOVIK_GL_SCRIPT_FUNCTION("void glRasterPos3d (GLdouble x, GLdouble y, GLdouble z) ",
                                 glRasterPos3d),
        TOVIK_GL_SCRIPT_FUNCTION("void glRasterPos3f (GLfloat x, GLfloat y, GLfloat z) ",
                                 glRasterPos3f),
        TOVIK_GL_SCRIPT_FUNCTION("void glRasterPos3i (GLint x, GLint y, GLint z) ", glRasterPos3i),
        TOVIK_GL_SCRIPT_FUNCTION("void glRasterPos3s (GLshort x, GLshort y, GLshort z) ",
                                 glRasterPos3s),
        TOVIK_GL_SCRIPT_FUNCTION(
            "void glRasterPos4d (GLdouble x, GLdouble y, GLdouble z, GLdouble w) ", glRasterPos4d),
        TOVIK_GL_SCRIPT_FUNCTION("void glRasterPos4f (GLfloat x, GLfloat y, GLfloat z, GLfloat w) ",
                                 glRasterPos4f),
        TOVIK_GL_SCRIPT_FUNCTION("void glRasterPos4i (GLint x, GLint y, GLint z, GLint w) ",
                                 glRasterPos4i),
        TOVIK_GL_SCRIPT_FUNCTION("void glRasterPos4s (GLshort x, GLshort y, GLshort z, GLshort w) ",
                                 glRasterPos4s),
        TOVIK_GL_SCRIPT_FUNCTION("void glReadBuffer (GLenum mode) ", glReadBuffer),
        TOVIK_GL_SCRIPT_FUNCTION(
            "void glRectd (GLdouble x1, GLdouble y1, GLdouble x2, GLdouble y2) ", glRectd),
        TOVIK_GL_SCRIPT_FUNCTION("void glRectf (GLfloat x1, GLfloat y1, GLfloat x2, GLfloat y2) ",
                                 glRectf),
        TOVIK_GL_SCRIPT_FUNCTION("void glRecti (GLint x1, GLint y1, GLint x2, GLint y2) ", glRecti),
        TOVIK_GL_SCRIPT_FUNCTION("void glRects (GLshort x1, GLshort y1, GLshort x2, GLshort y2) ",
                                 glRects),
        TOVIK_GL_SCRIPT_FUNCTION("GLint glRenderMode (GLenum mode) ", glRenderMode),
        TOVIK_GL_SCRIPT_FUNCTION(
            "void glRotated (GLdouble angle, GLdouble x, GLdouble y, GLdouble z) ", glRotated),
        TOVIK_GL_SCRIPT_FUNCTION("void glRotatef (GLfloat angle, GLfloat x, GLfloat y, GLfloat z) ",
                                 glRotatef),
        TOVIK_GL_SCRIPT_FUNCTION("void glScaled (GLdouble x, GLdouble y, GLdouble z) ", glScaled),
        TOVIK_GL_SCRIPT_FUNCTION("void glScalef (GLfloat x, GLfloat y, GLfloat z) ", glScalef),
        TOVIK_GL_SCRIPT_FUNCTION(
            "void glScissor (GLint x, GLint y, GLsizei width, GLsizei height) ", glScissor),
        TOVIK_GL_SCRIPT_FUNCTION("void glShadeModel (GLenum mode) ", glShadeModel),
        TOVIK_GL_SCRIPT_FUNCTION("void glStencilFunc (GLenum func, GLint ref, GLuint mask) ",
                                 glStencilFunc),
        TOVIK_GL_SCRIPT_FUNCTION("void glStencilMask (GLuint mask) ", glStencilMask),
        TOVIK_GL_SCRIPT_FUNCTION("void glStencilOp (GLenum fail, GLenum zfail, GLenum zpass) ",
                                 glStencilOp),
        TOVIK_GL_SCRIPT_FUNCTION("void glTexCoord1d (GLdouble s) ", glTexCoord1d),
        TOVIK_GL_SCRIPT_FUNCTION("void glTexCoord1f (GLfloat s) ", glTexCoord1f),
        TOVIK_GL_SCRIPT_FUNCTION("void glTexCoord1i (GLint s) ", glTexCoord1i),
        TOVIK_GL_SCRIPT_FUNCTION("void glTexCoord1s (GLshort s) ", glTexCoord1s),
        TOVIK_GL_SCRIPT_FUNCTION("void glTexCoord2d (GLdouble s, GLdouble t) ", glTexCoord2d),
        TOVIK_GL_SCRIPT_FUNCTION("void glTexCoord2f (GLfloat s, GLfloat t) ", glTexCoord2f),
        TOVIK_GL_SCRIPT_FUNCTION("void glTexCoord2i (GLint s, GLint t) ", glTexCoord2i),
        TOVIK_GL_SCRIPT_FUNCTION("void glTexCoord2s (GLshort s, GLshort t) ", glTexCoord2s),
        TOVIK_GL_SCRIPT_FUNCTION("void glTexCoord3d (GLdouble s, GLdouble t, GLdouble r) ",
                                 glTexCoord3d),
        TOVIK_GL_SCRIPT_FUNCTION("void glTexCoord3f (GLfloat s, GLfloat t, GLfloat r) ",
                                 glTexCoord3f),
        TOVIK_GL_SCRIPT_FUNCTION("void glTexCoord3i (GLint s, GLint t, GLint r) ", glTexCoord3i),
        TOVIK_GL_SCRIPT_FUNCTION("void glTexCoord3s (GLshort s, GLshort t, GLshort r) ",
                                 glTexCoord3s),
        TOVIK_GL_SCRIPT_FUNCTION(
            "void glTexCoord4d (GLdouble s, GLdouble t, GLdouble r, GLdouble q) ", glTexCoord4d),
        TOVIK_GL_SCRIPT_FUNCTION("void glTexCoord4f (GLfloat s, GLfloat t, GLfloat r, GLfloat q) ",
                                 glTexCoord4f),
        TOVIK_GL_SCRIPT_FUNCTION("void glTexCoord4i (GLint s, GLint t, GLint r, GLint q) ",
                                 glTexCoord4i),
        TOVIK_GL_SCRIPT_FUNCTION("void glTexCoord4s (GLshort s, GLshort t, GLshort r, GLshort q) ",
                                 glTexCoord4s),
        TOVIK_GL_SCRIPT_FUNCTION("void glTexEnvf (GLenum target, GLenum pname, GLfloat param) ",
                                 glTexEnvf),
        TOVIK_GL_SCRIPT_FUNCTION("void glTexEnvi (GLenum target, GLenum pname, GLint param) ",
                                 glTexEnvi),
        TOVIK_GL_SCRIPT_FUNCTION("void glTexGend (GLenum coord, GLenum pname, GLdouble param) ",
                                 glTexGend),
        TOVIK_GL_SCRIPT_FUNCTION("void glTexGenf (GLenum coord, GLenum pname, GLfloat param) ",
                                 glTexGenf),
        TOVIK_GL_SCRIPT_FUNCTION("void glTexGeni (GLenum coord, GLenum pname, GLint param) ",
                                 glTexGeni),
        TOVIK_GL_SCRIPT_FUNCTION(
            "void glTexParameterf (GLenum target, GLenum pname, GLfloat param) ", glTexParameterf),
        TOVIK_GL_SCRIPT_FUNCTION("void glTexParameteri (GLenum target, GLenum pname, GLint param) ",
                                 glTexParameteri),
        TOVIK_GL_SCRIPT_FUNCTION("void glTranslated (GLdouble x, GLdouble y, GLdouble z) ",
                                 glTranslated),
        TOVIK_GL_SCRIPT_FUNCTION("void glTranslatef (GLfloat x, GLfloat y, GLfloat z) ",
                                 glTranslatef),
        TOVIK_GL_SCRIPT_FUNCTION("void glVertex2d (GLdouble x, GLdouble y) ", glVertex2d),
        TOVIK_GL_SCRIPT_FUNCTION("void glVertex2f (GLfloat x, GLfloat y) ", glVertex2f),
        TOVIK_GL_SCRIPT_FUNCTION("void glVertex2i (GLint x, GLint y) ", glVertex2i),
        TOVIK_GL_SCRIPT_FUNCTION("void glVertex2s (GLshort x, GLshort y) ", glVertex2s),
        TOVIK_GL_SCRIPT_FUNCTION("void glVertex3d (GLdouble x, GLdouble y, GLdouble z) ",
                                 glVertex3d),
        TOVIK_GL_SCRIPT_FUNCTION("void glVertex3f (GLfloat x, GLfloat y, GLfloat z) ", glVertex3f),
        TOVIK_GL_SCRIPT_FUNCTION("void glVertex3i (GLint x, GLint y, GLint z) ", glVertex3i),
        TOVIK_GL_SCRIPT_FUNCTION("void glVertex3s (GLshort x, GLshort y, GLshort z) ", glVertex3s),
        TOVIK_GL_SCRIPT_FUNCTION(
            "void glVertex4d (GLdouble x, GLdouble y, GLdouble z, GLdouble w) ", glVertex4d),
        TOVIK_GL_SCRIPT_FUNCTION("void glVertex4f (GLfloat x, GLfloat y, GLfloat z, GLfloat w) ",
                                 glVertex4f),
        TOVIK_GL_SCRIPT_FUNCTION("void glVertex4i (GLint x, GLint y, GLint z, GLint w) ",
                                 glVertex4i),
        TOVIK_GL_SCRIPT_FUNCTION("void glVertex4s (GLshort x, GLshort y, GLshort z, GLshort w) ",
                                 glVertex4s),
        TOVIK_GL_SCRIPT_FUNCTION(
            "void glViewport (GLint x, GLint y, GLsizei width, GLsizei height) ", glViewport),
        {"void glLightfv(GLenum light, GLenum pname, const array<GLfloat>& ) ",
         asFUNCTION(ScriptGLLightfv)},
        {"void glLightiv(GLenum light, GLenum pname, const array<GLint>& ) ",
         asFUNCTION(ScriptGLLightiv)},
        {"void glMaterialfv(GLenum light, GLenum pname, const array<GLfloat>& ) ",
         asFUNCTION(ScriptGLMaterialfv)},
        {"void glMaterialiv(GLenum light, GLenum pname, const array<GLint>& ) ",
         asFUNCTION(ScriptGLMaterialiv)},
    };
#undef TOVIK_GL_GUARDED_FUNCTION
#undef TOVIK_GL_SCRIPT_FUNCTION
    // All rows are ordinary C++ functions, hence the cdecl convention. Unlike the constants, this
    // table may be a local: the engine parses the text and copies the function pointer during the
    // call, and keeps no reference to the row.
    for (const SGlScriptFunction& function : functions)
        engine->RegisterGlobalFunction(function.declaration, function.function, asCALL_CDECL);
}

} // namespace Tovik::AngelScriptEngine
