// WORKER_MODEL: a second model document loaded into a model of its own thread and joined to the
// model being built through multi-thread proxies.

#include "appengine/skin/loader/SkinModelFactory.h"

#include "appengine/skin/AppObjectsDictionary.h"
#include "appengine/skin/model/ModelImport.h"
#include "appengine/skin/model/SkinModel.h"
#include "appengine/skin/model/WorkerSkinModel.h"
#include "appengine/skin/reader/ReaderLimits.h"
#include "appengine/skin/reader/SkinParser.h"
#include "audio/dsp/HostGlue.h"
#include "core/Command.h"
#include "core/log/MessageLog.h"
#include "core/threads/MessageLoop.h"

#include <algorithm>
#include <memory>
#include <string>

namespace Tovik::AppEngine {

using Containers::IConstNamedAttributes;

namespace {

// Starts the worker model once the model that owns it is built.
class CWorkerModelPostBuildCommand : public Core::TIReturnCommand<bool> {
public:
    explicit CWorkerModelPostBuildCommand(CWorkerSkinModel& worker)
        : m_worker(worker) {}
    bool Execute() override {
        m_worker.EnableAsync();
        return true;
    }

private:
    CWorkerSkinModel& m_worker;
};

// Runs a function as a command.
template <class F>
class TFunctionCommand : public Core::ICommand {
public:
    explicit TFunctionCommand(F function)
        : m_function(std::move(function)) {}
    void Execute() override { m_function(); }

private:
    F m_function;
};

// Deletes a worker that was not joined and gives its place back to the load's budget.
struct CWorkerCount {
    LoadBudget budget;
    void operator()(CWorkerSkinModel* worker) const {
        delete worker;
        budget->ReturnWorkerModel();
    }
};

} // namespace

bool CSkinModelFactory::StartWorkerModel(const IConstNamedAttributes& attributes) {
    const std::unique_ptr<char[]> path(
        Audio::DSP::GetPathAttribute(attributes, "src", m_reader->GetCurrentDirectory()));
    if (!path || !*path.get()) {
        Log(0, "cannot create worker model, src field is empty");
        return false;
    }
    // Each level of workers starts a thread and a reader: a document that loads itself, or a
    // chain of them that comes back to one being loaded, would never end.
    const std::string document = path.get();
    if (std::find(m_workerDocuments.begin(), m_workerDocuments.end(), document) !=
        m_workerDocuments.end()) {
        Log(0, ("cannot create worker model, '" + document + "' is already being loaded").c_str());
        return true;
    }
    if (m_workerDocuments.size() >= kMaxWorkerNesting) {
        Log(0, ("cannot create worker model '" + document + "', too many nested worker models")
                   .c_str());
        return true;
    }

    // Worker models count against the budget of the whole skin load, sub-skins and collection
    // items included (each has a thread); a model loaded on its own gets a budget of its own.
    LoadBudget& budget = m_reader->GetContext().budget;
    if (!budget)
        budget = std::make_shared<CLoadBudget>();
    if (!budget->TakeWorkerModel()) {
        Log(0, ("cannot create worker model '" + document + "', more than " +
                std::to_string(ReaderLimits::kMaxLoadWorkerModels) + " worker models in one load")
                   .c_str());
        return true;
    }
    // Counted while the worker lives: one that fails to load goes at once.
    auto worker = std::unique_ptr<CWorkerSkinModel, CWorkerCount>(new CWorkerSkinModel(),
                                                                  CWorkerCount{budget});
    System::CMessageLoop& loop = worker->GetMessageLoop();
    if (!loop.Start(-1.0f)) {
        Log(0, ("cannot create worker model '" + document + "', no thread").c_str());
        return true;
    }
    CSkinModel& model = worker->GetModel();
    const char* imported = attributes.GetAttribute("imported_models");

    // The worker's document is read and built on the worker's own thread, while this thread
    // waits: its timers and links may fire from the moment they exist, never on a model still
    // being built by another thread.
    bool loaded = false;
    TFunctionCommand load([&] {
        CSkinParser reader(m_log);
        reader.GetContext().budget = budget;
        CSkinModelFactory factory(m_log, &reader, &model, nullptr);
        factory.SetEnableAfterBuild(false);
        factory.m_workerDocuments = m_workerDocuments;
        factory.m_workerDocuments.push_back(document);
        model.SetMessageLog(m_log);
        bool success = factory.PreParseModel(document.c_str());
        if (success && imported) {
            const std::string list = imported;
            std::size_t start = 0;
            while (success && start <= list.size()) {
                const std::size_t end = std::min(list.find(';', start), list.size());
                const std::string id = list.substr(start, end - start);
                start = end + 1;
                if (id.empty())
                    continue; // "a;b;" names two models
                auto* source =
                    m_targetModel->GetObjects().GetTypedObject<ISkinModel>(id.c_str(), true);
                success = source && ExposeWorkerModel(model, *source, model.GetObjectFilter());
            }
        }
        // A failed build reports itself ("Fatal error: model parsing failed").
        success = success && factory.ParseModel(document.c_str(), true);
        model.SetMessageLog(nullptr);
        loaded = success;
    });
    if (!loop.InvokeSync(&load, false)) {
        Log(0, ("cannot create worker model '" + document + "', its thread did not run").c_str());
        return true;
    }
    if (!loaded)
        return true; // the worker goes, with its thread; nothing was joined

    if (const char* id = attributes.GetAttribute("id"))
        model.SetName(id);
    CWorkerSkinModel& joined = *worker;
    joined.SetOwnerModel(m_targetModel);
    m_targetModel->AddDisconnectableObject(worker.release(), true);
    ExposeWorkerModel(*m_targetModel, model, m_requiredObjects);
    AddPostBuildCommand(new CWorkerModelPostBuildCommand(joined));
    return true;
}

} // namespace Tovik::AppEngine
