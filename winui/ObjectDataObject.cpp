/*
 * Implements a COM data object that offers a list of objects as virtual files. A target first gets
 * the descriptor block with names and sizes, then asks for the contents of single entries by
 * index, and only then is the reader callback run and its result cached. Formats set from outside
 * are kept beside these and handed back as copies. GetData relies on QueryGetData to check the
 * format, medium and index first, and the descriptor's order must match that of the object list,
 * since the index links the two.
 */
#include "winui/ObjectDataObject.h"

#include <shlobj.h>
#include <shlwapi.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <utility>

namespace winui {
namespace {

UINT Format(const wchar_t* name) {
    return RegisterClipboardFormatW(name);
}

// Copies the bytes into a new movable block that the caller owns. The size is raised to at least
// 1, because a movable block of zero bytes is created discarded and cannot be locked; an empty
// object thus gets a one-byte block.
HGLOBAL NewGlobal(const void* data, std::size_t size) {
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, std::max<std::size_t>(size, 1));
    if (!memory) return nullptr;
    if (size) std::memcpy(GlobalLock(memory), data, size);
    GlobalUnlock(memory);
    return memory;
}

// GlobalSize may report more than was first requested, so the copy can carry some trailing bytes
// beyond the real data.
HGLOBAL CopyGlobal(HGLOBAL from) {
    const SIZE_T size = GlobalSize(from);
    const void* data = GlobalLock(from);
    HGLOBAL copy = data ? NewGlobal(data, size) : nullptr;
    GlobalUnlock(from);
    return copy;
}

// What the shell hands to the data object for its own use (the effect it performed, the drag
// image's state), kept and given back as it came.
struct Stored {
    FORMATETC format{};
    HGLOBAL memory = nullptr;
};

// Lives by its reference count and deletes itself on the last Release. `asked_` and `contents_`
// run parallel to `objects_`, so one index serves all three.
class ObjectDataObject final : public IDataObject {
  public:
    ObjectDataObject(std::vector<OutgoingObject> objects, ObjectReader read)
        : objects_(std::move(objects)),
          read_(std::move(read)),
          asked_(objects_.size()),
          contents_(objects_.size()) {}
    ~ObjectDataObject() {
        // The stored blocks are owned here; GetData gives out only copies of them.
        for (Stored& stored : stored_) GlobalFree(stored.memory);
    }
    ObjectDataObject(const ObjectDataObject&) = delete;
    ObjectDataObject& operator=(const ObjectDataObject&) = delete;

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDataObject)) {
            *object = static_cast<IDataObject*>(this);
            // The pointer handed out counts as a reference that the caller must release.
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        // The count is kept in a local because no member may be touched once the object has
        // deleted itself.
        const ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }

    // IDataObject
    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override {
        if (!format || !medium) return E_INVALIDARG;
        // This check also bounds the index, so Contents can use it on the vectors without testing
        // the upper end again.
        const HRESULT offered = QueryGetData(format);
        if (offered != S_OK) return offered;
        *medium = {};
        if (format->cfFormat == descriptorFormat_) return Give(Descriptor(), medium);
        if (format->cfFormat == effectFormat_) {
            // Tells the target that a copy is preferred, not a move.
            const DWORD copy = DROPEFFECT_COPY;
            return Give(NewGlobal(&copy, sizeof copy), medium);
        }
        if (format->cfFormat == contentsFormat_) return Contents(*format, medium);
        for (const Stored& stored : stored_)
            if (stored.format.cfFormat == format->cfFormat)
                return Give(CopyGlobal(stored.memory), medium);
        return DV_E_FORMATETC;
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    // Tests a request without producing data. For contents, index -1 passes as a general question
    // whether the format is offered, though Contents itself needs a real index. With 3 objects, -1
    // and 0 to 2 pass and 3 gives DV_E_LINDEX.
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override {
        if (!format) return E_INVALIDARG;
        if (format->dwAspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
        if (format->cfFormat == contentsFormat_) {
            if (!(format->tymed & (TYMED_HGLOBAL | TYMED_ISTREAM))) return DV_E_TYMED;
            const bool known =
                format->lindex == -1 ||
                (format->lindex >= 0 && static_cast<std::size_t>(format->lindex) < objects_.size());
            return known ? S_OK : DV_E_LINDEX;
        }
        const bool own = format->cfFormat == descriptorFormat_ ||
                         format->cfFormat == effectFormat_ ||
                         std::any_of(stored_.begin(), stored_.end(), [&](const Stored& stored) {
                             return stored.format.cfFormat == format->cfFormat;
                         });
        if (!own) return DV_E_FORMATETC;
        // `tymed` is a set of flags, so a target that accepts several media passes as long as a
        // global block is among them.
        return (format->tymed & TYMED_HGLOBAL) ? S_OK : DV_E_TYMED;
    }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
        if (out) out->ptd = nullptr;
        return E_NOTIMPL;
    }
    // Keeps one block per clipboard format. The descriptor and contents formats are refused, as
    // they are made from the object list.
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release) override {
        if (!format || !medium) return E_INVALIDARG;
        if (medium->tymed != TYMED_HGLOBAL || format->cfFormat == descriptorFormat_ ||
            format->cfFormat == contentsFormat_)
            return E_NOTIMPL;
        // With `release` set the block changes hands and is kept as it is; otherwise it stays the
        // caller's and a copy is kept.
        HGLOBAL memory = release ? medium->hGlobal : CopyGlobal(medium->hGlobal);
        if (!memory) return E_OUTOFMEMORY;
        for (Stored& stored : stored_) {
            if (stored.format.cfFormat != format->cfFormat) continue;
            // A later value for the same format replaces the earlier one, whose block is freed
            // first.
            GlobalFree(stored.memory);
            stored.memory = memory;
            return S_OK;
        }
        Stored stored;
        stored.format = *format;
        // The target device structure belongs to the caller and may be gone after this call, so no
        // pointer to it is kept.
        stored.format.ptd = nullptr;
        stored.memory = memory;
        stored_.push_back(stored);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction, IEnumFORMATETC** formats) override {
        if (!formats) return E_POINTER;
        // Only the formats that can be read are listed, not those that can be set.
        if (direction != DATADIR_GET) return E_NOTIMPL;
        std::vector<FORMATETC> list = {
            {static_cast<CLIPFORMAT>(descriptorFormat_), nullptr, DVASPECT_CONTENT, -1,
             TYMED_HGLOBAL},
            {static_cast<CLIPFORMAT>(contentsFormat_), nullptr, DVASPECT_CONTENT, -1,
             TYMED_HGLOBAL | TYMED_ISTREAM},
            {static_cast<CLIPFORMAT>(effectFormat_), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}};
        // Formats taken by SetData are listed too, so a target can discover them.
        for (const Stored& stored : stored_) list.push_back(stored.format);
        return SHCreateStdEnumFmtEtc(static_cast<UINT>(list.size()), list.data(), formats);
    }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override {
        return OLE_E_ADVISENOTSUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override {
        return OLE_E_ADVISENOTSUPPORTED;
    }

  private:
    // Passes ownership of the block to the receiver: with no `pUnkForRelease`, ReleaseStgMedium
    // frees the block itself. A null block, from a failed allocation, becomes E_OUTOFMEMORY, so
    // callers can pass results straight in.
    static HRESULT Give(HGLOBAL memory, STGMEDIUM* medium) {
        if (!memory) return E_OUTOFMEMORY;
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = memory;
        medium->pUnkForRelease = nullptr;
        return S_OK;
    }

    HGLOBAL Descriptor() const {
        // The group structure already contains one descriptor, so there is room for one more than
        // needed: 3 objects get space for 4.
        const std::size_t size =
            sizeof(FILEGROUPDESCRIPTORW) + objects_.size() * sizeof(FILEDESCRIPTORW);
        // Zeroed memory matters here: it terminates the copied names and clears the fields that
        // are not set.
        HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
        if (!memory) return nullptr;
        auto* group = static_cast<FILEGROUPDESCRIPTORW*>(GlobalLock(memory));
        group->cItems = static_cast<UINT>(objects_.size());
        for (std::size_t i = 0; i < objects_.size(); ++i) {
            FILEDESCRIPTORW& file = group->fgd[i];
            file.dwFlags = FD_ATTRIBUTES | FD_FILESIZE | FD_PROGRESSUI;
            file.dwFileAttributes = FILE_ATTRIBUTE_NORMAL;
            // The 64-bit size is split into halves: 0x100000005 gives high 1 and low 5.
            file.nFileSizeHigh = static_cast<DWORD>(objects_[i].size >> 32);
            file.nFileSizeLow = static_cast<DWORD>(objects_[i].size & 0xFFFFFFFFu);
            const std::wstring& name = objects_[i].fileName;
            // At most 259 characters are copied, which leaves the last of the MAX_PATH places as
            // the terminating zero.
            const std::size_t length = std::min<std::size_t>(name.size(), MAX_PATH - 1);
            std::memcpy(file.cFileName, name.c_str(), length * sizeof(wchar_t));
        }
        GlobalUnlock(memory);
        return memory;
    }

    // Gives one object's bytes, calling the reader on the first request and answering later ones
    // from the cache.
    HRESULT Contents(const FORMATETC& format, STGMEDIUM* medium) {
        if (format.lindex < 0) return DV_E_LINDEX;
        const auto index = static_cast<std::size_t>(format.lindex);
        // `asked_` tells an object not read yet from one whose read failed, since `contents_` is
        // empty in both cases.
        if (!asked_[index]) {
            // Asked for now, by the drop or the paste: the object is read from the calculator.
            asked_[index] = true;
            contents_[index] = read_(index);
        }
        if (!contents_[index]) return E_FAIL;
        const std::string& bytes = *contents_[index];
        // A stream where the target takes one: it ends where the bytes do, while a global
        // block may be longer than what it holds.
        if (!(format.tymed & TYMED_ISTREAM))
            return Give(NewGlobal(bytes.data(), bytes.size()), medium);
        IStream* stream = SHCreateMemStream(reinterpret_cast<const BYTE*>(bytes.data()),
                                            static_cast<UINT>(bytes.size()));
        if (!stream) return E_OUTOFMEMORY;
        medium->tymed = TYMED_ISTREAM;
        medium->pstm = stream;
        medium->pUnkForRelease = nullptr;
        return S_OK;
    }

    // Starts at 1 for the pointer that NewObjectDataObject returns, so no AddRef is needed there.
    std::atomic<ULONG> references_{1};
    std::vector<OutgoingObject> objects_;
    ObjectReader read_;
    std::vector<bool> asked_;
    std::vector<std::optional<std::string>> contents_;
    std::vector<Stored> stored_;
    const UINT descriptorFormat_ = Format(CFSTR_FILEDESCRIPTORW);
    const UINT contentsFormat_ = Format(CFSTR_FILECONTENTS);
    const UINT effectFormat_ = Format(CFSTR_PREFERREDDROPEFFECT);
};

}  // namespace

IDataObject* NewObjectDataObject(std::vector<OutgoingObject> objects, ObjectReader read) {
    return new ObjectDataObject(std::move(objects), std::move(read));
}

}  // namespace winui
