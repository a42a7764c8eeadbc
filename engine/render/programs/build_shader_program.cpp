/*
 * Turns shader files into a linked QOpenGLShaderProgram, putting in front of each source the GLSL
 * version line that the current context's dialect needs. buildShaderProgram first reads the vertex
 * file, adds the prefix and compiles it. It then reads the fragment file, lets the optional
 * editFragment callback rewrite its body, adds the fragment prefix, compiles it and links. It
 * stops at the first stage that fails and writes the program's log. The prefix is added after the
 * edit, so the callback only sees and returns the shader's own text.
 */
#include "engine/render/programs/build_shader_program.h"

#include <QDebug>
#include <QOpenGLContext>
#include <QOpenGLShaderProgram>

#include "foundation/encrypted_file.h"

QByteArray shaderSourcePrefix(ShaderStage stage, bool openGLES) {
    if (!openGLES) {
        return QByteArrayLiteral("#version 130\n");
    }
    if (stage == ShaderStage::Vertex) {
        return QByteArrayLiteral("#version 300 es\n");
    }
    // GLSL ES gives fragment shaders no default float precision, so only fragment sources get
    // these lines; desktop GLSL 1.30 needs none.
    return QByteArrayLiteral(
        "#version 300 es\n"
        "precision highp int;\n"
        "precision highp float;\n"
        "precision highp sampler2D;\n");
}

QByteArray assembleShaderSource(ShaderStage stage, bool openGLES, const QByteArray& body) {
    return shaderSourcePrefix(stage, openGLES) + body;
}

bool buildShaderProgram(QOpenGLShaderProgram* program, const QString& vertexPath,
                        const QString& fragmentPath,
                        const std::function<QByteArray(const QByteArray&)>& editFragment) {
    if (!program) {
        return false;
    }
    // With no current context, openGLES stays false and the desktop dialect is used.
    const QOpenGLContext* context = QOpenGLContext::currentContext();
    const bool openGLES = context && context->isOpenGLES();

    const QByteArray vertexSource = assembleShaderSource(ShaderStage::Vertex, openGLES,
                                                         readEncryptedFile(vertexPath, true, true));
    if (!program->addShaderFromSourceCode(QOpenGLShader::Vertex, vertexSource)) {
        qDebug().noquote() << "Vertex shaderProgram addShaderFromSourceFile failed!" << vertexPath
                           << program->log();
        return false;
    }
    QByteArray fragmentBody = readEncryptedFile(fragmentPath, true, true);
    if (editFragment) {
        fragmentBody = editFragment(fragmentBody);
    }
    const QByteArray fragmentSource =
        assembleShaderSource(ShaderStage::Fragment, openGLES, fragmentBody);
    if (!program->addShaderFromSourceCode(QOpenGLShader::Fragment, fragmentSource)) {
        qDebug().noquote() << "Fragment shaderProgram addShaderFromSourceFile failed!"
                           << fragmentPath << program->log();
        return false;
    }
    if (!program->link()) {
        qDebug().noquote() << "shaderProgram link failed!" << program->log();
        return false;
    }
    return true;
}
