/*
 * Implements the factory that wraps a creation function, and the process-wide table from class
 * identifier to factory. A FunctionFactory holds an optional ModuleCount, raised for as long as
 * the factory lives and for each server lock. registerClass and classFactory share one map behind
 * a reader-writer lock, so lookups run together while a registration waits for them to finish.
 */
#include "platform/ClassTable.h"

#include <map>
#include <mutex>
#include <shared_mutex>

namespace platform {

FunctionFactory::FunctionFactory(Create create, ModuleCount* module) : create_(std::move(create)), module_(module) {
    if (module_) module_->up();
}

FunctionFactory::~FunctionFactory() {
    if (module_) module_->down();
}

// Every failure is turned into a result code here, so that no exception crosses the factory
// interface: an Error keeps its own code, allocation failure becomes E_OUTOFMEMORY and anything
// else becomes E_UNEXPECTED.
HResult FunctionFactory::CreateInstance(IUnknown* outer, const Guid& id, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    try {
        Ptr<IUnknown> obj = create_();
        if (!obj) return E_OUTOFMEMORY;
        // The caller receives the reference that QueryInterface adds, and obj's own reference is
        // released on return. An id the object does not provide yields E_NOINTERFACE with *out
        // left null.
        return obj->QueryInterface(id, out);
    } catch (const Error& e) {
        return e.code();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

HResult FunctionFactory::LockServer(bool lock) {
    // Every LockServer(true) needs a matching LockServer(false), or the module count never returns
    // to zero.
    if (module_) lock ? module_->up() : module_->down();
    return S_OK;
}

namespace {
struct Table {
    std::shared_mutex mutex;
    std::map<Guid, Ptr<IClassFactory>> factories;
};
Table& table() {
    static Table* t = new Table;  // never destroyed: factories may outlive static destruction order
    return *t;
}
}  // namespace

void registerClass(const Guid& clsid, Ptr<IClassFactory> factory) {
    std::unique_lock lock(table().mutex);
    // Assignment rather than insert, so registering the same clsid again replaces the earlier
    // factory and releases its reference.
    table().factories[clsid] = std::move(factory);
}

Ptr<IClassFactory> classFactory(const Guid& clsid) {
    std::shared_lock lock(table().mutex);
    auto it = table().factories.find(clsid);
    // Returns a copy that adds a reference, so the factory stays alive after the lock is dropped,
    // even if another registration replaces it.
    return it == table().factories.end() ? Ptr<IClassFactory>() : it->second;
}

}  // namespace platform
