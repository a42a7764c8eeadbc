/*
 * Implements the base of every drawing program: compiling and linking a shader pair, looking up
 * locations, streaming vertex data into GL buffers that grow, and resetting state after a pass. A
 * per-context table records a program left bound after its pass. bind() of another program,
 * releaseKept(), release() and the destructor each drop that entry. Subclasses call createBuffers,
 * setShaderPaths, build and resolveLocations in that order, because locations are read from the
 * linked program id.
 */
#include "engine/render/programs/program.h"

#include <QDebug>
#include <QHash>
#include <QMatrix4x4>
#include <QOpenGLContext>
#include <QOpenGLShaderProgram>
#include <QOpenGLVertexArrayObject>

#include "engine/render/programs/build_shader_program.h"

namespace {
// The Qt resource prefix that shaderPath() prepends, so "blit.vsh" becomes
// ":/engine/resource/shader/blit.vsh".
const char kShaderRoot[] = ":/engine/resource/shader/";

// The program each context has kept bound after its last pass (GUI thread).
QHash<QOpenGLContext*, Program*>& keptPrograms() {
    static QHash<QOpenGLContext*, Program*> kept;
    return kept;
}
}  // namespace

void Program::keepBound() {
    QOpenGLContext* context = QOpenGLContext::currentContext();
    // Without a current context or a linked program there is nothing to keep, so the release
    // happens at once.
    if (context && linked_) {
        keptPrograms().insert(context, this);
    } else {
        release();
    }
}

bool Program::isKeptBound() {
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (!context || keptPrograms().value(context) != this) {
        return false;
    }
    GLint current = 0;
    // The table entry alone does not prove the program is still current, so GL's current program
    // is compared with this one's id.
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    return GLuint(current) == programId_;
}

void Program::releaseKept() {
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (!context) {
        return;
    }
    // take() removes the entry before release() runs, so the next call finds nothing kept for this
    // context.
    Program* kept = keptPrograms().take(context);
    if (!kept) {
        return;
    }
    kept->release();
}

Program::Program() {
    initializeOpenGLFunctions();
}

Program::~Program() {
    // Removes every entry naming this program in any context, so no later bind() or releaseKept()
    // reaches the deleted object through the table.
    for (auto it = keptPrograms().begin(); it != keptPrograms().end();) {
        if (it.value() == this) {
            it = keptPrograms().erase(it);
        } else {
            ++it;
        }
    }
    if (shaderProgram_) {
        shaderProgram_->removeAllShaders();
        delete shaderProgram_;
    }
    if (buffers_) {
        glDeleteBuffers(bufferCount_, buffers_);
        delete[] buffers_;
    }
    delete[] capacities_;
    if (vertexArray_) {
        // The wrapper is a QObject, so deleteLater() defers its deletion to the event loop.
        vertexArray_->deleteLater();
    }
}

void Program::release() {
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (context && keptPrograms().value(context) == this) {
        keptPrograms().remove(context);
    }
    if (shaderProgram_) {
        shaderProgram_->release();
    }
    if (vertexArray_) {
        vertexArray_->release();
    }
}

void Program::createBuffers(int count) {
    vertexArray_ = new QOpenGLVertexArrayObject();
    bufferCount_ = count;
    // With a count of zero or less the arrays stay null. bufferName() and bufferCapacity() then
    // return 0 for every index, because bufferCount_ bounds them.
    if (count <= 0) {
        return;
    }
    buffers_ = new GLuint[count];
    capacities_ = new int[count];
    glGenBuffers(count, buffers_);
    for (int i = 0; i < count; ++i) {
        glBindBuffer(GL_ARRAY_BUFFER, buffers_[i]);
        // Each buffer starts with room for kInitialCapacity floats (500, or 2000 bytes) and no
        // data.
        glBufferData(GL_ARRAY_BUFFER, kInitialCapacity * sizeof(float), nullptr, GL_STREAM_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        capacities_[i] = kInitialCapacity;
    }
}

void Program::uploadVertices(int index, int count, const float* data) {
    // An out-of-range index only logs and uploads nothing.
    if (index < 0 || index >= bufferCount_) {
        qDebug() << "index out of vbos size";
        return;
    }
    glBindBuffer(GL_ARRAY_BUFFER, buffers_[index]);
    int capacity = capacities_[index];
    if (capacity < count) {
        // Storage is re-specified only when a draw needs more, and then at least
        // doubled, so a long stroke settles after a few growths.
        while (capacity < count) {
            // Example: with capacity 500 and count 1800, the loop gives 1000 and then 2000, so the
            // buffer is recreated for 2000 floats.
            capacity *= 2;
        }
        capacities_[index] = capacity;
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        // The old name is deleted and a new one generated. An attribute pointer set up against the
        // old name must be issued again, which streamVertexAttribute checks for.
        glDeleteBuffers(1, &buffers_[index]);
        glGenBuffers(1, &buffers_[index]);
        glBindBuffer(GL_ARRAY_BUFFER, buffers_[index]);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(capacity) * GLsizeiptr(sizeof(float)), nullptr,
                     GL_STREAM_DRAW);
    }
    // The upload always starts at offset 0 and leaves the buffer bound to GL_ARRAY_BUFFER for the
    // glVertexAttribPointer call that follows.
    glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(count) * GLsizeiptr(sizeof(float)), data);
}

void Program::streamVertexAttribute(int bufferIndex, int location, int components,
                                    const float* data, int count) {
    const GLuint before = bufferName(bufferIndex);
    uploadVertices(bufferIndex, count, data);
    // A kept program's attribute still reads the old buffer name, so the pointer is issued again
    // only when growth replaced it. Example: buffer 0 at 500 floats fed 400 keeps its name, and
    // both calls are skipped.
    if (location >= 0 && bufferName(bufferIndex) != before) {
        glVertexAttribPointer(GLuint(location), components, GL_FLOAT, GL_FALSE, 0, nullptr);
        glEnableVertexAttribArray(GLuint(location));
    }
}

void Program::build() {
    shaderProgram_ = new QOpenGLShaderProgram();
    // The lambda lets a subclass rewrite the fragment source, for instance with
    // withFramebufferFetch(), before it compiles. The link result is kept in linked_, which the
    // location lookups, bind() and keepBound() check.
    linked_ =
        buildShaderProgram(shaderProgram_, vertexPath_, fragmentPath_,
                           [this](const QByteArray& body) { return editFragmentSource(body); });
    programId_ = shaderProgram_->programId();
}

void Program::bind(QOpenGLVertexArrayObject* vertexArray) {
    // A program kept bound by an earlier pass is released first, so this pass
    // finds the state every pass starts from. Binding the kept program itself
    // sets it up again in full, and its pass decides again whether to keep it.
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (context && keptPrograms().contains(context)) {
        if (keptPrograms().value(context) == this) {
            keptPrograms().remove(context);
        } else {
            releaseKept();
        }
    }
    if (vertexArray) {
        vertexArray->bind();  // never created, so this issues no GL call
    }
    if (!shaderProgram_) {
        // Before build() there is no program object, so nothing is bound here.
        return;
    }
    if (!linked_) {
        // A program whose shaders failed stays unusable. Qt's bind() would try
        // the link again, and a compatibility context links a program without
        // a vertex or fragment stage to the fixed pipeline; do not let that
        // happen, and make sure no other program stays current instead.
        glUseProgram(0);
        return;
    }
    shaderProgram_->bind();
}

GLuint Program::bufferName(int index) const {
    // Out-of-range indices give 0, the name GL treats as no buffer.
    return index >= 0 && index < bufferCount_ ? buffers_[index] : 0;
}

int Program::bufferCapacity(int index) const {
    return index >= 0 && index < bufferCount_ ? capacities_[index] : 0;
}

QString Program::shaderPath(const QString& file) {
    return QLatin1String(kShaderRoot) + file;
}

void Program::setPaths(const QString& vertexFile, const QString& fragmentFile) {
    vertexPath_ = shaderPath(vertexFile);
    fragmentPath_ = shaderPath(fragmentFile);
}

int Program::attributeLocation(const char* name) {
    // An unlinked program has no locations; asking GL would only raise errors.
    const int location = linked_ ? glGetAttribLocation(programId_, name) : -1;
    // Every lookup is recorded, including one that returned -1, so locations() lists all names in
    // the order resolveLocations() asked for them.
    locations_.append({QByteArray(name), location, true});
    return location;
}

int Program::uniformLocation(const char* name) {
    const int location = linked_ ? glGetUniformLocation(programId_, name) : -1;
    locations_.append({QByteArray(name), location, false});
    return location;
}

void Program::setVertexAttribute(int bufferIndex, int location, int components, const float* data,
                                 int count) {
    // The data is uploaded even when the location is -1; only the pointer setup is skipped.
    uploadVertices(bufferIndex, count, data);
    // Uniform calls ignore location -1, attribute calls raise an error on it.
    if (location < 0) {
        return;
    }
    glVertexAttribPointer(GLuint(location), components, GL_FLOAT, GL_FALSE, 0, nullptr);
    glEnableVertexAttribArray(GLuint(location));
}

void Program::setSampler(int location, int unit, GLuint texture) {
    // Leaves the given unit active. The sampler uniform receives the unit number, not GL_TEXTURE0
    // + unit.
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_2D, texture);
    glUniform1i(location, unit);
}

void Program::setMatrix(int location, const QMatrix4x4& matrix) {
    // QMatrix4x4 stores its data column-major, so no transpose is requested.
    glUniformMatrix4fv(location, 1, GL_FALSE, matrix.constData());
}

void Program::setColorUniform(int location, const float* rgba) {
    glUniform4f(location, rgba[0], rgba[1], rgba[2], rgba[3]);
}

void Program::setBoolUniform(int location, bool value) {
    glUniform1i(location, value ? 1 : 0);
}

void Program::releaseWith(std::initializer_list<int> attributeLocations, int unitCount) {
    for (int location : attributeLocations) {
        if (location >= 0) {
            glDisableVertexAttribArray(GLuint(location));
        }
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    for (int unit = 0; unit < unitCount; ++unit) {
        glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    // The qualified call runs the base release() directly. A virtual call from inside a subclass's
    // release() override would re-enter that override.
    Program::release();
}

namespace {
// Set by setFramebufferFetchAllowed() and read on every call, unlike the support test, which is
// cached.
bool fetchAllowed = true;
}  // namespace

bool Program::framebufferFetch() {
    // Stays -1 until a context is seen, then holds 0 or 1 for the rest of the process, as answered
    // by the first context asked. Without a context the result is false and the test runs again on
    // the next call.
    static int offered = -1;
    if (offered < 0) {
        QOpenGLContext* context = QOpenGLContext::currentContext();
        if (!context) {
            return false;
        }
        // Only desktop OpenGL counts, even when a GLES context lists the extension.
        offered = !context->isOpenGLES() &&
                  context->hasExtension(QByteArrayLiteral("GL_EXT_shader_framebuffer_fetch"));
    }
    return fetchAllowed && offered == 1;
}

void Program::setFramebufferFetchAllowed(bool allowed) {
    fetchAllowed = allowed;
}

QByteArray Program::withFramebufferFetch(const QByteArray& body) {
    // The two lines go before the body, so FRAMEBUFFER_FETCH is defined for every #if in the
    // shader.
    return QByteArrayLiteral(
               "#extension GL_EXT_shader_framebuffer_fetch : require\n"
               "#define FRAMEBUFFER_FETCH 1\n") +
           body;
}
