#pragma once

#include <QByteArray>
#include <QOpenGLExtraFunctions>
#include <QString>
#include <QVector>
#include <initializer_list>

class QMatrix4x4;
class QOpenGLShaderProgram;
class QOpenGLVertexArrayObject;

// One GLSL program with the stream buffers that feed its attributes.
//
// Concrete programs run the same construction sequence in their constructor:
// createBuffers(n), setShaderPaths(), build(), resolveLocations(). Each
// attribute reads tightly packed floats from a buffer of its own at a fixed
// index. No vertex array object is ever created: the wrapper passed to bind()
// stays uncreated, so all attribute state lives in the context's default
// vertex array and release() must disable every array again.
//
// Every call needs a context of the shared group current, on the GUI thread.
class Program : public QOpenGLExtraFunctions {
public:
    // A name the program looked up and the location the linked program gave it.
    struct Location {
        QByteArray name;
        int location = -1;
        bool attribute = false;
    };

    static constexpr int kInitialCapacity = 500;  // floats per buffer at creation

    Program();
    virtual ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Resets every attribute array, texture unit and the current program.
    virtual void release();

    // Leaves this program bound after a pass, with its uniforms and attribute
    // arrays, so that the next pass that draws the same way (the dab pass of
    // the next input event) can draw without binding and setting it up again:
    // on Mesa's software rasterizer every change of program or uniforms stores
    // a new copy of its large rasterizer state. The release is only put off:
    // the next bind() of any other program, and
    // FramebufferBinding::bindDefault(), perform it first. Only for programs
    // that read no texture units.
    void keepBound();
    // True when this program was kept bound by the last pass of the current
    // context and is still current there.
    bool isKeptBound();
    // Performs a put-off release of the current context, if any.
    static void releaseKept();
    // Whether programs drawn in place may read the pixel they write by
    // framebuffer fetch: where the current context offers it
    // (GL_EXT_shader_framebuffer_fetch, desktop OpenGL; read once) and tests
    // have not turned it off. Reading the picture's texture instead needs a
    // barrier, and on the software rasterizer a wait for every pass before
    // it; a fetch reads in order with them.
    static bool framebufferFetch();
    static void setFramebufferFetchAllowed(bool allowed);
    virtual void resolveLocations() = 0;
    virtual void setShaderPaths() = 0;

    void createBuffers(int count);
    // Copies `count` floats into buffer `index`, growing it by doubling when it
    // is too small (the buffer then gets a new name). The buffer stays bound.
    void uploadVertices(int index, int count, const float* data);
    // uploadVertices for a pass of a program kept bound, whose attribute at
    // `location` reads buffer `bufferIndex` already: it is pointed at the
    // buffer again only when the upload had to make a new one.
    void streamVertexAttribute(int bufferIndex, int location, int components, const float* data,
                               int count);
    void build();
    void bind(QOpenGLVertexArrayObject* vertexArray);

    GLuint programId() const { return programId_; }
    bool isLinked() const { return linked_; }
    QString vertexShaderPath() const { return vertexPath_; }
    QString fragmentShaderPath() const { return fragmentPath_; }
    int bufferCount() const { return bufferCount_; }
    GLuint bufferName(int index) const;
    int bufferCapacity(int index) const;
    // Every name looked up by resolveLocations, in look-up order.
    const QVector<Location>& locations() const { return locations_; }

protected:
    static QString shaderPath(const QString& file);

    void setPaths(const QString& vertexFile, const QString& fragmentFile);
    // The fragment shader's text as build() compiles it: the file's own text
    // unless a program puts something in.
    virtual QByteArray editFragmentSource(const QByteArray& body) const { return body; }
    // `body` with framebuffer fetch enabled and FRAMEBUFFER_FETCH defined,
    // for shaders that read the pixel they write one way or the other.
    static QByteArray withFramebufferFetch(const QByteArray& body);
    int attributeLocation(const char* name);
    int uniformLocation(const char* name);

    // The setter kinds shared by all programs.
    void setVertexAttribute(int bufferIndex, int location, int components, const float* data,
                            int count);
    void setSampler(int location, int unit, GLuint texture);
    void setMatrix(int location, const QMatrix4x4& matrix);
    void setColorUniform(int location, const float* rgba);
    void setBoolUniform(int location, bool value);

    // The common tail of every override of release(): disables the given
    // attribute arrays, unbinds GL_ARRAY_BUFFER, binds texture 0 on units 0 to
    // unitCount - 1 in ascending order (leaving the highest one active) and
    // releases the program.
    void releaseWith(std::initializer_list<int> attributeLocations, int unitCount);

private:
    GLuint programId_ = 0;
    QString vertexPath_;
    QString fragmentPath_;
    QOpenGLShaderProgram* shaderProgram_ = nullptr;
    GLuint* buffers_ = nullptr;
    int bufferCount_ = 0;
    QOpenGLVertexArrayObject* vertexArray_ = nullptr;
    int* capacities_ = nullptr;
    bool linked_ = false;
    QVector<Location> locations_;
};
