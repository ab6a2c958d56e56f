#include "helpers.as"

// The action run by the skin's button: the helper of the include, the class of the "dsp" objects.
void Run() {
    clicks = clicks + 1;
    Dsp@ d = @dsp;
    d.result = Half(d.input) + (grp is null ? 0 : 1);
}

// Parses a document, adds to it, writes it back and walks UTF-8 text, timed by a stopwatch.
void Texts() {
    StopWatch watch;
    watch.Start();
    XmlNode@ tree = XmlParse("<a x=\"1\"><b/></a>");
    XmlNode child;
    child.name = "c";
    tree.childNodes.insertLast(child);
    string written;
    XmlWrite(tree, written);
    utf8::iterator it("a\xC3\xA9\xE2\x82\xAC");
    uint points = utf8::length("a\xC3\xA9\xE2\x82\xAC");
    watch.Stop();
    text = written + "|" + points + "|" + (watch.elapsed >= 0 ? "timed" : "untimed");
}

// Computes a value on a thread of its own and waits for its answer.
void Sum() {
    int total = 0;
    for (int i = 1; i <= 10; ++i) total += i;
    Thread::Send(any(total));
}
void AskThread() {
    Thread@ t = Thread::CreateThread(Sum);
    t.run();
    any@ answer = t.receive(5000);
    int value = -1;
    if (answer !is null) answer.retrieve(value);
    t.wait();
    thread_answer = value;
}
