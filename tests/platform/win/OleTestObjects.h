#pragma once

#include "win/Ole.h"

#include <vector>

// Small COM objects that play the application's side of drag and drop: each counts its
// references exactly, deletes itself on the last Release, and adds to Live() while it exists, so
// a test can see that every object went once (AddressSanitizer sees a second delete).
namespace WinTest {

namespace Win = Tovik::Platform::Win;

int& Live();

template <typename Interface>
class CCounted : public Interface {
public:
    CCounted() { ++Live(); }
    Win::HRESULT QueryInterface(const Win::IID& iid, void** object) override {
        if (!object)
            return Win::E_POINTER;
        *object = nullptr;
        if (iid != Win::IID_IUnknown && iid != OwnIid())
            return Win::E_NOINTERFACE;
        *object = static_cast<Interface*>(this);
        AddRef();
        return Win::S_OK;
    }
    Win::ULONG AddRef() override { return ++m_references; }
    Win::ULONG Release() override {
        const Win::ULONG left = --m_references;
        if (left == 0)
            delete this;
        return left;
    }
    Win::ULONG References() const { return m_references; }

protected:
    virtual ~CCounted() { --Live(); }
    virtual const Win::IID& OwnIid() const = 0;

private:
    Win::ULONG m_references = 1;
};

// Holds no data: the loop only passes it along.
class CTestDataObject final : public CCounted<Win::IDataObject> {
public:
    Win::HRESULT GetData(Win::FORMATETC*, Win::STGMEDIUM*) override { return Win::DV_E_FORMATETC; }
    Win::HRESULT GetDataHere(Win::FORMATETC*, Win::STGMEDIUM*) override {
        return Win::STG_E_MEDIUMFULL;
    }
    Win::HRESULT QueryGetData(Win::FORMATETC*) override { return Win::DV_E_FORMATETC; }
    Win::HRESULT GetCanonicalFormatEtc(Win::FORMATETC*, Win::FORMATETC*) override {
        return Win::DATA_S_SAMEFORMATETC;
    }
    Win::HRESULT SetData(Win::FORMATETC*, Win::STGMEDIUM*, Win::BOOL) override {
        return Win::E_UNEXPECTED;
    }
    Win::HRESULT EnumFormatEtc(Win::DWORD, Win::IEnumFORMATETC**) override {
        return Win::E_UNEXPECTED;
    }
    Win::HRESULT DAdvise(Win::FORMATETC*, Win::DWORD, Win::IAdviseSink*, Win::DWORD*) override {
        return Win::OLE_E_ADVISENOTSUPPORTED;
    }
    Win::HRESULT DUnadvise(Win::DWORD) override { return Win::OLE_E_ADVISENOTSUPPORTED; }
    Win::HRESULT EnumDAdvise(Win::IEnumSTATDATA**) override {
        return Win::OLE_E_ADVISENOTSUPPORTED;
    }

private:
    const Win::IID& OwnIid() const override { return Win::IID_IDataObject; }
};

// Answers as a framework source does: Escape cancels, the left button keeps dragging, its release
// drops. Records every question.
class CTestDropSource final : public CCounted<Win::IDropSource> {
public:
    struct SQuestion {
        bool escape;
        Win::DWORD keys;
    };
    std::vector<SQuestion> questions;
    std::vector<Win::DWORD> feedback;
    Win::HRESULT nestedResult = 0; // a DoDragDrop started from inside the first question

    Win::HRESULT QueryContinueDrag(Win::BOOL escape, Win::DWORD keys) override;
    Win::HRESULT GiveFeedback(Win::DWORD effect) override {
        feedback.push_back(effect);
        return Win::DRAGDROP_S_USEDEFAULTCURSORS;
    }
    bool tryNested = false;

private:
    const Win::IID& OwnIid() const override { return Win::IID_IDropSource; }
};

// Records its calls and answers a fixed effect.
class CTestDropTarget final : public CCounted<Win::IDropTarget> {
public:
    enum class ECall { Enter, Over, Leave, Drop };
    struct SCall {
        ECall call;
        Win::POINTL point;
        Win::DWORD keys;
        bool operator==(const SCall& other) const {
            return call == other.call && point.x == other.point.x && point.y == other.point.y &&
                   keys == other.keys;
        }
    };
    explicit CTestDropTarget(Win::DWORD answer)
        : m_answer(answer) {}
    std::vector<SCall> calls;

    Win::HRESULT DragEnter(Win::IDataObject*, Win::DWORD keys, Win::POINTL point,
                           Win::DWORD* effect) override {
        return Answer(ECall::Enter, keys, point, effect);
    }
    Win::HRESULT DragOver(Win::DWORD keys, Win::POINTL point, Win::DWORD* effect) override {
        return Answer(ECall::Over, keys, point, effect);
    }
    Win::HRESULT DragLeave() override {
        calls.push_back({ECall::Leave, {0, 0}, 0});
        return Win::S_OK;
    }
    Win::HRESULT Drop(Win::IDataObject*, Win::DWORD keys, Win::POINTL point,
                      Win::DWORD* effect) override {
        return Answer(ECall::Drop, keys, point, effect);
    }

private:
    const Win::IID& OwnIid() const override { return Win::IID_IDropTarget; }
    Win::HRESULT Answer(ECall call, Win::DWORD keys, Win::POINTL point, Win::DWORD* effect) {
        calls.push_back({call, point, keys});
        *effect &= m_answer;
        return Win::S_OK;
    }
    Win::DWORD m_answer;
};

} // namespace WinTest
